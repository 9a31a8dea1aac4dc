#pragma once
// Wider SIMD than the build's SSE2 baseline, for the few loops that gain most from it:
// functions marked KESTREL_AVX2 may use AVX2 and are called only where HostHasAvx2()
// says the host runs them. Each such loop does, lane for lane, what its SSE2 form
// does, so the results are the same bits on every host.

namespace kestrel::gx {

#if defined(__x86_64__) && defined(__GNUC__)
#define KESTREL_AVX2 __attribute__((target("avx2")))
inline bool HostHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#else
#define KESTREL_AVX2
inline bool HostHasAvx2() { return false; }
#endif

}  // namespace kestrel::gx
