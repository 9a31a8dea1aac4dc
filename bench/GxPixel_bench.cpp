// Per-pixel cost of the back of the GPU: TEV with the stage counts the mesh methods
// use, and the pixel engine with depth test, alpha blending and fog, over one
// 640 x 528 frame. Bytes processed count 4 bytes of colour per pixel.
// TextureMap_SampleRow: a 256 x 256 RGBA8 map, bilinear and repeating, sampled along
// rows of 64 points the way the fragment stage hands them over, over one frame's
// pixels; items are points.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench/support/GpuBench.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/gx/PixelEngine.h"
#include "platform/gx/Tev.h"
#include "platform/gx/TextureUnit.h"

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

void TextureMap_SampleRow(benchmark::State& state) {
  constexpr uint32_t kSide = 256, kRow = 64;
  // RGBA8 in 4x4 tiles of 64 bytes; any bytes make a texture to sample.
  uint8_t* image = kestrel::bench::ArenaScratch(0);
  for (uint32_t i = 0; i < kSide * kSide * 4; ++i) image[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
  TextureObject object;
  object.imageAddress = kestrel::ToConsole(image);
  object.format = TextureFormat::RGBA8;
  object.width = object.height = kSide;
  object.wrapS = object.wrapT = WrapMode::Repeat;
  object.minFilter = object.magFilter = TextureFilter::Linear;
  TextureMap map;
  if (!map.Load(object)) {
    state.SkipWithError("the texture was refused");
    return;
  }
  // A slanted, slightly magnified view of the texture, as a turned quad gives.
  float s[kRow], t[kRow], lod[kRow] = {};
  Color8 out[kRow];
  for (auto _ : state) {
    for (uint32_t row = 0; row < kPixels / kRow; ++row) {
      for (uint32_t i = 0; i < kRow; ++i) {
        const float x = static_cast<float>(row % 10 * kRow + i), y = static_cast<float>(row / 10);
        s[i] = x * 0.0031f + y * 0.0007f;
        t[i] = y * 0.0029f - x * 0.0006f;
      }
      map.SampleRow(s, t, lod, kRow, out);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * (kPixels / kRow) * kRow);
}
BENCHMARK(TextureMap_SampleRow);
