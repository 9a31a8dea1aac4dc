// Cost of the front of the GPU's pixel path: clipping, set-up and rasterisation of a
// 640 x 528 frame tiled with triangle strips (cells of 4, 16 and 64 pixels), with one
// colour channel and two perspective-correct texture coordinates. Bytes processed
// count 4 bytes of colour per fragment.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/Rasteriser.h"

using namespace kestrel::gx;

namespace {

class CountingSink final : public FragmentSink {
 public:
  void DrawFragment(const Fragment& f) override {
    ++fragments;
    checksum += f.depth + f.colors[0].r;
  }
  uint64_t fragments = 0;
  uint64_t checksum = 0;
};

// One strip per row of cells over the 640 x 528 frame; w grows to the right so that
// interpolation is really perspective-correct.
std::vector<std::vector<ClipVertex>> FrameStrips(uint32_t cell) {
  std::vector<std::vector<ClipVertex>> strips;
  for (uint32_t y = 0; y < 528; y += cell) {
    std::vector<ClipVertex> strip;
    for (uint32_t x = 0; x <= 640; x += cell) {
      for (uint32_t k = 0; k < 2; ++k) {
        const float wx = static_cast<float>(x);
        const float wy = static_cast<float>(y + k * cell);
        const float w = 1.0f + wx / 640.0f;
        ClipVertex v;
        v.position[0] = (wx / 320.0f - 1.0f) * w;
        v.position[1] = (1.0f - wy / 264.0f) * w;
        v.position[2] = -0.5f * w;
        v.position[3] = w;
        v.colors[0] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128, 255};
        v.texCoords[0][0] = wx / 64.0f;
        v.texCoords[0][1] = wy / 64.0f;
        v.texCoords[0][2] = 1.0f;
        v.texCoords[1][0] = wx / 640.0f;
        v.texCoords[1][1] = wy / 528.0f;
        v.texCoords[1][2] = 1.0f;
        strip.push_back(v);
      }
    }
    strips.push_back(std::move(strip));
  }
  return strips;
}

void Rasteriser_FrameOfStrips(benchmark::State& state) {
  const uint32_t cell = static_cast<uint32_t>(state.range(0));
  const std::vector<std::vector<ClipVertex>> strips = FrameStrips(cell);
  CountingSink sink;
  Rasteriser raster(sink);
  raster.SetInterpolatedCounts(1, 2);
  PrimitiveAssembler assembler(raster);
  for (auto _ : state) {
    for (const std::vector<ClipVertex>& strip : strips) {
      assembler.Draw(PrimitiveType::TRIANGLESTRIP, strip.data(), static_cast<uint32_t>(strip.size()));
    }
  }
  benchmark::DoNotOptimize(sink.checksum);
  state.SetBytesProcessed(static_cast<int64_t>(sink.fragments * 4));
  state.counters["fragments/frame"] = static_cast<double>(sink.fragments) / static_cast<double>(state.iterations());
}
BENCHMARK(Rasteriser_FrameOfStrips)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
