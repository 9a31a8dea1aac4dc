// The frame-buffer copies the post filters are built from, in bytes of the frame read
// a second, beside memcpy of the same bytes: the half-size RGBA8 copy of a 640 x 448
// view (box filter, normal copy filter), the same with the blur's vertical copy filter
// 9, 9, 9, 10, 9, 9, 9, and a full-size copy of a quarter view as the bloom's work
// regions take.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/GpuBench.h"
#include "platform/gx/EfbCopy.h"
#include "platform/gx/EmbeddedFrameBuffer.h"

using namespace kestrel::gx;

namespace {

constexpr uint16_t kWidth = 640, kHeight = 448;
constexpr uint8_t kBlurTaps[kCopyFilterTaps] = {9, 9, 9, 10, 9, 9, 9};

void FillFrameBuffer(EmbeddedFrameBuffer& buffer) {
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      buffer.WriteColor(x, y, Color8{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y), 255});
    }
  }
}

// Arg 0: 0 the half-size copy, 1 the half-size copy through the blur's filter, 2 a
// quarter view (320 x 224) copied at full size.
void ScreenCopies_TextureCopy(benchmark::State& state) {
  auto buffer = std::make_unique<EmbeddedFrameBuffer>();
  FillFrameBuffer(*buffer);
  EfbCopy copy(*buffer);
  const int kind = static_cast<int>(state.range(0));
  copy.SetCopyFilter(false, nullptr, kind == 1, kBlurTaps);
  const uint16_t width = kind == 2 ? kWidth / 2 : kWidth, height = kind == 2 ? kHeight / 2 : kHeight;
  const bool half = kind != 2;
  copy.SetTextureCopySource(0, 0, width, height);
  if (!copy.SetTextureCopyDestination(half ? width / 2 : width, half ? height / 2 : height,
                                      static_cast<uint32_t>(CopyFormat::RGBA8), half)) {
    state.SkipWithError("copy refused");
    return;
  }
  const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kestrel::bench::ArenaScratch(0)));
  for (auto _ : state) {
    copy.CopyTexture(address, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * 4);
}
BENCHMARK(ScreenCopies_TextureCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// memcpy of a 640 x 448 RGBA8 frame's bytes: the figure the copies are set beside.
void ScreenCopies_Memcpy(benchmark::State& state) {
  const size_t bytes = size_t{kWidth} * kHeight * 4;
  std::vector<uint8_t> source(bytes, 0x5A), destination(bytes);
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(ScreenCopies_Memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
