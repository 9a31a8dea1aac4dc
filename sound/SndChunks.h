#pragma once
// Sample loops in chunks the compiler turns into vector code. At -O2 a loop is
// vectorised only when its trip count is known when compiling and its buffers cannot
// overlap; a slice's count is known only at run time. SndInChunks hands a kernel
// whole chunks of kSndChunk samples, a count the inlined kernel sees as a constant,
// then the rest in one piece. Each sample is computed by the same operations in the
// same order either way, so the results do not depend on where a chunk starts.

#include <cstdint>

inline constexpr int32_t kSndChunk = 16;

// Calls kernel(first, count) over [0, total): kSndChunk samples at a time, then the rest.
template <typename Kernel>
[[gnu::always_inline]] inline void SndInChunks(int32_t total, Kernel&& kernel) {
  int32_t first = 0;
  for (; first + kSndChunk <= total; first += kSndChunk) kernel(first, kSndChunk);
  if (first < total) kernel(first, total - first);
}
