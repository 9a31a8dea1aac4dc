#pragma once
// The pixel engine's pixel counters, as GXReadPixMetric reads them: the pixels that
// reached the depth test and those that passed it, counted apart for the test before
// texturing (top) and after it (bottom). Kestrel counts single pixels. A clear
// (GXClearPixMetric) zeroes them and has the pixel engine count until the next
// draw-sync token, so the token's callback reads what was drawn in between.
//
// Threads: pixel workers add, the draw-sync callback reads; every count is atomic.

#include <atomic>
#include <cstdint>

namespace kestrel::gx {

struct PixelMetrics {
  std::atomic<uint32_t> topIn{0};
  std::atomic<uint32_t> topOut{0};
  std::atomic<uint32_t> bottomIn{0};
  std::atomic<uint32_t> bottomOut{0};

  void Clear() {
    for (std::atomic<uint32_t>* count : {&topIn, &topOut, &bottomIn, &bottomOut}) count->store(0);
  }
};

// The counters the GPU's drawing stages count into.
PixelMetrics& GpuPixelMetrics();

}  // namespace kestrel::gx
