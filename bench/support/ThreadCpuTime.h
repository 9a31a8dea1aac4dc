#pragma once
// The CPU time of the calling thread, for benchmarks that report one thread's share of
// a frame beside its wall time.

#include <ctime>

namespace kestrel::bench {

inline double ThreadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

}  // namespace kestrel::bench
