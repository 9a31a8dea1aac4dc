#pragma once
// When the video retraces fall on the time base: 60000/1001 per second, or 50 per
// second for PAL, from time 0. Exact in time-base ticks; the video interface fires
// its retraces at these times, and the headless audio output counts its frames by them.

#include <cstdint>

#include "platform/host/HostClock.h"

namespace kestrel::host {

// Time of retrace n (retrace 0 is at time 0), rounded down to a tick.
inline Ticks RetraceTime(uint64_t n, bool pal) {
  if (pal) return static_cast<Ticks>(n) * (kTimeBaseRate / 50);
  return static_cast<Ticks>(n * static_cast<uint64_t>(kTimeBaseRate) * 1001 / 60000);
}

// The last retrace at or before time t (t >= 0).
inline uint64_t RetraceAtOrBefore(Ticks t, bool pal) {
  const auto ticks = static_cast<uint64_t>(t);
  if (pal) return ticks / static_cast<uint64_t>(kTimeBaseRate / 50);
  // RetraceTime(n) <= t exactly when n * rate * 1001 < (t + 1) * 60000.
  return ((ticks + 1) * 60000 - 1) / (static_cast<uint64_t>(kTimeBaseRate) * 1001);
}

}  // namespace kestrel::host
