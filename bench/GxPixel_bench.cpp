// Per-pixel cost of the back of the GPU: TEV with the stage counts the mesh methods
// use, and the pixel engine with depth test, alpha blending and fog, over one
// 640 x 528 frame. Bytes processed count 4 bytes of colour per pixel.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/gx/PixelEngine.h"
#include "platform/gx/Tev.h"

using namespace kestrel::gx;

namespace {

constexpr uint32_t kPixels = EmbeddedFrameBuffer::kWidth * EmbeddedFrameBuffer::kHeight;

std::vector<TevInputs> RandomInputs(size_t count) {
  std::mt19937 random(10);
  const auto colour = [&] {
    const uint32_t v = random();
    return Color8{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  };
  std::vector<TevInputs> inputs(count);
  for (TevInputs& in : inputs) {
    for (Color8& c : in.channels) c = colour();
    for (Color8& t : in.textures) t = colour();
  }
  return inputs;
}

// `stages` stages: texture times rasterised colour, then each further stage adds
// its texel scaled by a konst colour onto PREV.
void Tev_Evaluate(benchmark::State& state) {
  const uint32_t stages = static_cast<uint32_t>(state.range(0));
  Tev tev;
  tev.SetKonstColor(0, {64, 128, 192, 255});
  for (uint32_t i = 1; i < stages; ++i) {
    TevStage stage;
    stage.texMap = static_cast<uint8_t>(i & 7);
    stage.colorA = TevColorArg::ZERO;
    stage.colorB = TevColorArg::TEXC;
    stage.colorC = TevColorArg::KONST;
    stage.colorD = TevColorArg::CPREV;
    stage.alphaD = TevAlphaArg::APREV;
    tev.SetStage(i, stage);
  }
  tev.SetStageCount(stages);
  const std::vector<TevInputs> inputs = RandomInputs(1024);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t p = 0; p < kPixels; ++p) sum += tev.Evaluate(inputs[p & 1023]).r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(Tev_Evaluate)->Arg(1)->Arg(4)->Arg(11);

void PixelEngine_DrawPixel(benchmark::State& state) {
  auto efb = std::make_unique<EmbeddedFrameBuffer>();
  PixelEngine pe(*efb);
  pe.SetBlendMode(BlendMode::BLEND, BlendFactor::SRCALPHA, BlendFactor::INVSRCALPHA, LogicOp::COPY);
  pe.SetAlphaCompare(CompareFunction::GREATER, 0, AlphaOp::OR, CompareFunction::NEVER, 0);
  if (state.range(0)) {
    pe.SetFog(FogType::PERSP_EXP, 10.0f, 100.0f, 1.0f, 1000.0f, {128, 128, 128, 255});
    pe.SetFogRangeAdjust(true, 320, MakeFogRangeTable(640, 1.0f));
  }
  const Color8 colour{200, 100, 50, 128};
  for (auto _ : state) {
    efb->Clear({0, 0, 0, 255}, kMaxDepth);
    for (uint32_t y = 0; y < EmbeddedFrameBuffer::kHeight; ++y)
      for (uint32_t x = 0; x < EmbeddedFrameBuffer::kWidth; ++x)
        benchmark::DoNotOptimize(pe.DrawPixel(x, y, (x * 997 + y * 131) & kMaxDepth, colour));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kPixels * 4);
}
BENCHMARK(PixelEngine_DrawPixel)->Arg(0)->Arg(1)->ArgName("fog");

}  // namespace
