#pragma once
// Wider SIMD than the build's SSE2 baseline, for the few loops that gain most from it:
// functions marked KESTREL_AVX2 may use AVX2 and are called only where HostHasAvx2()
// says the host runs them. Each such loop does, lane for lane, what its SSE2 form
// does, so the results are the same bits on every host.

#include <atomic>

namespace kestrel::gx {

// Whether the AVX2 paths may run where the host has AVX2 (on unless turned off). Tests
// turn them off to run the SSE2 forms on a host that has both and compare the two.
inline std::atomic<bool> g_wideSimdAllowed{true};

#if defined(__x86_64__) && defined(__GNUC__)
#define KESTREL_AVX2 __attribute__((target("avx2")))
inline bool HostHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && g_wideSimdAllowed.load(std::memory_order_relaxed);
}
#else
#define KESTREL_AVX2
inline bool HostHasAvx2() { return false; }
#endif

}  // namespace kestrel::gx
