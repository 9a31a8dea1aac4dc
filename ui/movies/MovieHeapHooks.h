#pragma once
// Allocation hooks of the movie library over the C heap, for programs that run the
// library without the game's heaps (tests, fuzz targets, benchmarks): blocks aligned to
// at least 128 bytes and zero-filled, as the movie player's hooks give them.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ui/movies/MovieDecoder.h"

namespace Movra {

inline void* MovieHeapAlloc(const char*, int32_t size, int32_t alignment, int32_t, int32_t) {
  const size_t align = alignment > 128 ? static_cast<size_t>(alignment) : 128;
  const size_t bytes = size > 0 ? static_cast<size_t>(size) : 1;
  void* block = std::aligned_alloc(align, (bytes + align - 1) / align * align);
  if (block != nullptr) std::memset(block, 0, bytes);
  return block;
}

inline int MovieHeapFree(void* block) {
  std::free(block);
  return 1;
}

inline void UseMovieHeapHooks() {
  movra_sys.alloc = MovieHeapAlloc;
  movra_sys.free = MovieHeapFree;
}

}  // namespace Movra
