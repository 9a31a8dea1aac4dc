#pragma once
// Loops over samples in chunks the compiler turns into vector code. At -O2 a loop is
// vectorised only when its trip count is known when compiling and its buffers cannot
// overlap; the counts of audio runs are known only at run time. InChunks hands a
// kernel whole chunks of kChunkSamples, a count the inlined kernel sees as a
// constant, then the rest in one piece. Each sample is computed by the same
// operations in the same order either way, so results do not depend on where a
// chunk starts.

#include <cstdint>

namespace kestrel {

inline constexpr int32_t kChunkSamples = 16;

// Calls kernel(first, count) over [0, total): kChunkSamples at a time, then the rest.
template <typename Kernel>
[[gnu::always_inline]] inline void InChunks(int32_t total, Kernel&& kernel) {
  int32_t first = 0;
  for (; first + kChunkSamples <= total; first += kChunkSamples) kernel(first, kChunkSamples);
  if (first < total) kernel(first, total - first);
}

}  // namespace kestrel
