#pragma once
// The short spin the GPU's threads make before they sleep: a wait that ends within a
// few microseconds costs no trip through the scheduler, and one that does not goes to
// sleep on its condition variable without burning a core another thread could use.

#include <cstdint>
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

// Checks `done` `checks` times, pausing between checks; true as soon as it holds.
template <typename Done>
bool SpinUntil(Done done, int checks = kSpinChecks) {
  for (int i = 0; i < checks; ++i) {
    if (done()) return true;
    SpinPause();
  }
  return false;
}

// A spin that follows how soon the awaited thing has come lately, for a thread that
// waits for the same kind of thing again and again (a pixel worker for work): it
// doubles, up to about 200 microseconds, each time the wake-up call came soon after a
// sleep began (work is arriving faster than a wake-up takes, as inside a frame), and
// halves, down to the short spin, each time the call came late (the work has stopped,
// as between frames). So a busy stream of work is mostly taken without a trip through
// the scheduler, an idle thread soon holds no core, and a spinning one never holds a
// core long that the thread feeding it (the command processor) could use.
class AdaptiveSpin {
 public:
  static constexpr int kLongestChecks = 10 * kSpinChecks;
  int Checks() const { return m_checks; }
  // After a sleep whose wake-up call came `microseconds` after it began.
  void Slept(int64_t microseconds) {
    if (microseconds < kShortSleepMicroseconds) {
      m_checks = m_checks * 2 < kLongestChecks ? m_checks * 2 : kLongestChecks;
    } else {
      m_checks = m_checks / 2 > kSpinChecks ? m_checks / 2 : kSpinChecks;
    }
  }

 private:
  static constexpr int64_t kShortSleepMicroseconds = 1000;
  int m_checks = kSpinChecks;
};

}  // namespace kestrel::gx
