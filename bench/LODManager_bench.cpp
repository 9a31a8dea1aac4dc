// The level-of-detail pass: one full update (distances, buckets, levels for every
// controller) over 2,000 objects spread up to 120 units from one camera, and the
// draw step that hands each object the level its view draws.

#include <benchmark/benchmark.h>

#include <cmath>

#include <vector>

#include "core/VOP.h"
#include "objects/LODManager.h"
#include "render/CCamera.h"
#include "scene/CScene.h"

namespace {

class BenchController : public LODController {
 public:
  explicit BenchController(const CVector3& position) : LODController(true, true), m_position(position) {}
  void GetPosition(CVector3& position) const override { position = m_position; }
  void SelectSkinLOD(int level) override { m_selected = level; }
  void SelectSkeletonLOD(int level) override { m_selected = level; }
  void SelectAILOD(int) override {}
  void ForceCurrentLODToHigh() override {}
  void Interrupt() override {}

 private:
  CVector3 m_position;
  int m_selected = 0;
};

void BM_LODUpdate(benchmark::State& state) {
  VOP_startmemory();
  CCamera camera;
  CScene::g_scene.AddCamera(&camera);
  LODManager::Init();
  LODManager* manager = LODManager::GetInstance();
  std::vector<BenchController> controllers;
  const int count = static_cast<int>(state.range(0));
  controllers.reserve(count);
  for (int i = 0; i < count; ++i) {
    const float angle = 0.61803f * static_cast<float>(i);
    const float distance = 120.0f * static_cast<float>(i % 997) / 997.0f;
    controllers.emplace_back(CVector3(distance * std::cos(angle), distance * std::sin(angle), 0.0f));
  }
  for (BenchController& controller : controllers) manager->Register(&controller);
  for (auto _ : state) {
    // Half a second of frames: every call is a full update.
    LODManager::Update(30.0f);
  }
  state.SetItemsProcessed(state.iterations() * count);
  LODManager::Shutdown();
  CScene::g_scene.Reset();
}

BENCHMARK(BM_LODUpdate)->Arg(2000);

}  // namespace
