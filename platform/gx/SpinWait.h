#pragma once
// The short spin the GPU's threads make before they sleep: a wait that ends within a
// few microseconds costs no trip through the scheduler, and one that does not goes to
// sleep on its condition variable without burning a core another thread could use.
// A spin lasts a time, not a count of pauses (a pause takes from a few to some forty
// nanoseconds, depending on the processor), and gives its core away now and then: on
// a busy machine a spinning thread may share its core with the very thread it waits
// for (one that holds work, or the one that makes it).

#include <sched.h>

#include <chrono>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {

// The short spin.
inline constexpr int64_t kSpinMicroseconds = 50;
// Checks between two looks at the clock, each followed by a yield of the core.
inline constexpr int kChecksBetweenYields = 32;

inline void SpinPause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Checks `done` for `microseconds`, pausing between checks and yielding the core to
// any thread waiting for it every kChecksBetweenYields checks; true as soon as it holds.
template <typename Done>
bool SpinUntil(Done done, int64_t microseconds = kSpinMicroseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  for (;;) {
    for (int i = 0; i < kChecksBetweenYields; ++i) {
      if (done()) return true;
      SpinPause();
    }
    if (std::chrono::steady_clock::now() >= end) return done();
    sched_yield();
  }
}

// A spin that follows how soon the awaited thing has come lately, for a thread that
// waits for the same kind of thing again and again (a pixel worker for work): it
// doubles, up to 500 microseconds, each time the wake-up call came soon after a sleep
// began (work is arriving faster than a wake-up takes, as inside a frame), and halves,
// down to the short spin, each time the call came late (the work has stopped, as
// between frames). So a busy stream of work is mostly taken without a trip through
// the scheduler, an idle thread soon holds no core, and a spinning one never holds a
// core long that the thread feeding it (the command processor) could use.
class AdaptiveSpin {
 public:
  static constexpr int64_t kLongestMicroseconds = 10 * kSpinMicroseconds;
  int64_t Microseconds() const { return m_microseconds; }
  // After a sleep whose wake-up call came `microseconds` after it began.
  void Slept(int64_t microseconds) {
    if (microseconds < kShortSleepMicroseconds) {
      m_microseconds = m_microseconds * 2 < kLongestMicroseconds ? m_microseconds * 2 : kLongestMicroseconds;
    } else {
      m_microseconds = m_microseconds / 2 > kSpinMicroseconds ? m_microseconds / 2 : kSpinMicroseconds;
    }
  }

 private:
  static constexpr int64_t kShortSleepMicroseconds = 1000;
  int64_t m_microseconds = kSpinMicroseconds;
};

}  // namespace kestrel::gx
