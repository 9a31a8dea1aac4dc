// Motion-track evaluation: tracks evaluated per second for each interpolation (linear
// and Catmull-Rom positions, slerped rotations) over 16-bit and 32-bit frames, at
// times spread over a 100-frame track.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "render/MotionData.h"
#include "tools/writers/MotionWriter.h"

namespace {

// The values travel as the benchmark's first argument; the switch gives kSlerp no case of its own,
// so it lands in the default.
enum Interpolation { kLinear, kCatmullRom, kSlerp };

void BM_MotionTrack(benchmark::State& state) {
  VOP_startmemory();
  kestrel::tools::MotionSource source;
  source.format = static_cast<uint8_t>(state.range(1));
  // Sampled times stay below 100, so frames remain beyond the last one for a Catmull-Rom segment's
  // later neighbours.
  for (int i = 0; i < 104; ++i) {
    kestrel::tools::MotionFrame frame;
    frame.position[0] = 1.0f + 0.25f * static_cast<float>(i);
    // Climbs from 2.0 to 5.0 over seven frames, then drops back.
    frame.position[1] = 2.0f + 0.5f * static_cast<float>(i % 7);
    frame.rotation[0] = 0.8f;
    frame.rotation[3] = 0.01f * static_cast<float>(i % 50) + 0.01f;
    source.frames.push_back(frame);
  }
  const std::vector<uint8_t> bytes = kestrel::tools::WriteMotionBlock(source);
  auto* block = static_cast<unsigned char*>(VOP_alloc("bench motion", static_cast<uint32_t>(bytes.size()), 0));
  std::memcpy(block, bytes.data(), bytes.size());
  MotionData* track = MotionData::CreateMotionData(block, static_cast<uint32_t>(bytes.size()));
  if (track == nullptr) {
    state.SkipWithError("no track");
    return;
  }
  float time = 0.0f;
  for (auto _ : state) {
    time += 0.37f;
    // One subtraction is enough for a step of 0.37: about 100.27 becomes 0.27, so each pass
    // samples different fractions between frames.
    if (time >= 100.0f) time -= 100.0f;
    switch (state.range(0)) {
      case kLinear: benchmark::DoNotOptimize(track->GetPositionLinear(time)); break;
      case kCatmullRom: benchmark::DoNotOptimize(track->GetPositionCatmullRom(time)); break;
      default: benchmark::DoNotOptimize(track->GetRotationSlerp(time)); break;
    }
  }
  // An iteration evaluates the track once, so items per second are evaluations per second.
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string(state.range(0) == kLinear ? "linear" : state.range(0) == kCatmullRom ? "catmull-rom" : "slerp") +
                 (state.range(1) == 2 ? " 16-bit" : " 32-bit"));
  // Shutdown comes before the release of the block the track was created from.
  MotionData::Shutdown();
  VOP_free(block);
}

// Six runs: each interpolation with format 0 (32-bit) and 2 (16-bit).
BENCHMARK(BM_MotionTrack)->ArgsProduct({{kLinear, kCatmullRom, kSlerp}, {0, 2}});

}  // namespace
