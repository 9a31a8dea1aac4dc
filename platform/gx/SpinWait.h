#pragma once
// The short spin the GPU's threads make before they sleep: a wait that ends within a
// few microseconds costs no trip through the scheduler, and one that does not goes to
// sleep on its condition variable without burning a core another thread could use.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {

// About 20 microseconds of checks.
inline constexpr int kSpinChecks = 2000;

inline void SpinPause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Checks `done` for a while, pausing between checks; true as soon as it holds.
template <typename Done>
bool SpinUntil(Done done) {
  for (int i = 0; i < kSpinChecks; ++i) {
    if (done()) return true;
    SpinPause();
  }
  return false;
}

}  // namespace kestrel::gx
