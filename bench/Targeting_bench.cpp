// Target selection per frame: BM_TargetingFrame runs the targeting of 30 Axis agents
// among the level's full list of 200 targets (the agents themselves and 170 Allied
// targets) on a 100 m square crossed by 24 walls in a physics world, so that sight
// rays are cast and blocked. Each frame every agent's targeting advances by a frame of
// two ticks (so each may recompute every frame) and chooses its target; the Allied
// targets walk a step each frame so that the choices keep changing. The agents have
// no bodies, so they see all round and every group matches. Counters: the CPU time of
// a frame, its share of the 16.68 ms frame, and the agents holding a target.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/SoldierBench.h"
#include "bench/support/StandingFigure.h"
#include "bench/support/ThreadCpuTime.h"
#include "core/GameTicks.h"
#include "platform/physics/Physics.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

namespace {

namespace kit = kestrel::physics;

constexpr int kAgents = 30;
constexpr int kEnemies = TargetableObject::kMaxTargets - kAgents;
using Figure = benchsupport::StandingFigure;

constexpr int kWalls = 24;
constexpr float kSide = 100.0f;
constexpr float kRange = 60.0f;
constexpr double kFrameMilliseconds = 1000.0 * kSecondsPerTick;

CVector3 Place(int i, int salt) { return benchsupport::SquarePlace(i, salt, kSide); }

class TargetingScene {
 public:
  TargetingScene() {
    TargetableObject::Reset();
    m_ready = CreateHavokWorld();
    if (!m_ready) return;
    for (int w = 0; w < kWalls; ++w) m_walls.push_back(benchsupport::AddWall(Place(w, 7), w % 2 == 0));
    for (int a = 0; a < kAgents; ++a)
      m_agents.push_back(std::make_unique<Figure>(Place(a, 1), TargetableObject::kAxis));
    for (int e = 0; e < kEnemies; ++e) {
      m_enemies.push_back(std::make_unique<Figure>(Place(e, 3), TargetableObject::kAllied));
    }
    for (auto& agent : m_agents) agent->Targeting().Init(TargetableObject::kAxis, kRange, agent.get(), nullptr);
  }
  ~TargetingScene() {
    m_agents.clear();
    m_enemies.clear();
    for (kit::ObjectId wall : m_walls) kit::RemoveEntity(wall);
    if (m_ready) ReleaseHavokWorld();
    TargetableObject::Reset();
  }
  bool Ready() const { return m_ready && TargetableObject::GetTargetCount() == TargetableObject::kMaxTargets; }

  void Frame() {
    ++m_frame;
    for (auto& enemy : m_enemies) {
      CVector3 at = enemy->At();
      at.x += (m_frame / 120) % 2 == 0 ? 0.05f : -0.05f;
      enemy->MoveTo(at);
    }
    for (auto& agent : m_agents) {
      agent->Targeting().Update(2.0f * kAgentSecondsPerTick);
      agent->Targeting().ComputeBestTarget();
    }
  }
  int CountHolding() const {
    int holding = 0;
    for (const auto& agent : m_agents) holding += agent->Targeting().GetLastComputedTarget() != nullptr ? 1 : 0;
    return holding;
  }


 private:
  bool m_ready = false;
  int m_frame = 0;
  std::vector<kit::ObjectId> m_walls;
  std::vector<std::unique_ptr<Figure>> m_agents;
  std::vector<std::unique_ptr<Figure>> m_enemies;
};

using kestrel::bench::ThreadCpuMilliseconds;

void BM_TargetingFrame(benchmark::State& state) {
  TargetingScene scene;
  if (!scene.Ready()) {
    state.SkipWithError("the targeting scene was not made");
    return;
  }
  int64_t frames = 0, holding = 0;
  const double start = ThreadCpuMilliseconds();
  for (auto _ : state) {
    scene.Frame();
    holding += scene.CountHolding();
    ++frames;
  }
  const double perFrame = (ThreadCpuMilliseconds() - start) / static_cast<double>(frames);
  state.counters["frame_ms"] = perFrame;
  state.counters["frame_share_pct"] = 100.0 * perFrame / kFrameMilliseconds;
  state.counters["agents_holding"] = static_cast<double>(holding) / static_cast<double>(frames);
}
BENCHMARK(BM_TargetingFrame)->Iterations(3000);

}  // namespace
