// The per-object lighting before a lit draw: CLight::SetLightBlock with 128 visible
// lights that all reach the object (the most a view lists), and the light-volume
// lookup of a lit object (k-d search, triangle choice and blend in a 16 x 16 grid of
// nodes), each in time per object.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "render/CCamera.h"
#include "render/CDrawContextZQGL.h"
#include "render/CLight.h"
#include "render/CLightVolumeManager.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"
#include "tools/writers/LightVolumeWriter.h"

namespace {

void BM_SetLightBlock128Lights(benchmark::State& state) {
  VOP_startmemory();
  CLight::InitClass();
  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  CDrawContextZQGL* context = new CDrawContextZQGL(camera, viewport, screen, nullptr, 0.0f);
  std::vector<CLight> lights(CDrawContext::kVisibleListSize);
  CLight* visible[CDrawContext::kVisibleListSize];
  for (int i = 0; i < CDrawContext::kVisibleListSize; ++i) {
    CMatrix at{true};
    const float angle = 0.049f * float(i);
    at.SetPos(CVector3{3.0f * std::cos(angle), 3.0f * std::sin(angle), 0.1f * float(i % 7)});
    lights[size_t(i)].SetTMLocalToWorld(at);
    lights[size_t(i)].SetRadius(5.0f);
    lights[size_t(i)].SetColor(CColor4f{200, 120, 40, 0});
    visible[i] = &lights[size_t(i)];
  }
  context->SetVisibleLights(visible);
  const CVector3 centre{0.0f, 0.0f, 0.0f};
  for (auto _ : state) {
    CLight::SetLightBlock(nullptr, centre, 1.0f, context, 1.0f, CLight::kUseDynamicLights);
    benchmark::ClobberMemory();
  }
  context->SetVisibleLights(nullptr);
  delete context;
}
BENCHMARK(BM_SetLightBlock128Lights);

void BM_LightVolumeLookup(benchmark::State& state) {
  VOP_startmemory();
  kestrel::tools::LightVolumeSource volume;
  constexpr int kSide = 16;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      kestrel::tools::LightVolumeNodeSource node;
      node.x = 4.0f * float(x);
      node.y = 4.0f * float(y);
      for (int i = 0; i < 27; ++i) node.coefficients[i] = 0.01f * float(x + y + i);
      volume.nodes.push_back(node);
    }
  // Triangle indices are bytes: only the first 256 nodes can be corners, which a
  // 16 x 16 grid fits.
  for (int y = 0; y + 1 < kSide; ++y)
    for (int x = 0; x + 1 < kSide; ++x) {
      const auto a = uint8_t(y * kSide + x), b = uint8_t(a + 1), c = uint8_t(a + kSide), d = uint8_t(c + 1);
      for (uint8_t corner : {a, b, c, d}) {
        volume.nodes[corner].triangles.push_back({a, b, c});
        volume.nodes[corner].triangles.push_back({b, d, c});
      }
    }
  std::vector<uint8_t> file;
  std::string error;
  kestrel::tools::WriteLightVolumeFile({volume}, file, error);
  LightVolumeSet set;
  set.Load(file.data(), file.size(), "bench.lvol");
  CLightVolumeManager manager;
  manager.AddVolume(set.GetVolume(0));
  float t = 0.0f;
  for (auto _ : state) {
    t += 0.37f;
    const CVector3 position{30.0f + 25.0f * std::sin(t), 30.0f + 25.0f * std::cos(0.7f * t), 0.0f};
    benchmark::DoNotOptimize(manager.GetVolume(position, false));
  }
}
BENCHMARK(BM_LightVolumeLookup);

}  // namespace
