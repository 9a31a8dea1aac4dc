/*
 * Keeps at most one movie memory class, whose id setup, release and query share through one
 * variable.
 */
#include "ui/SpecificHeap.h"

#include "core/MemoryLibrary.h"

namespace {

constexpr int32_t kMovieHeapAlignment = 64;
int32_t s_iMemClass = 0;

}  // namespace

bool SetupSpecificHeap(void* memory, int32_t size) {
  // The old class goes first, so a failed setup leaves id 0.
  ReleaseSpecificHeap();
  if (memory == nullptr || size <= 0) return true;
  const int id = MEMCLASS_getfree();
  if (id >= kMemClassCount ||
      MEMCLASS_create(id, "Movra", memory, size, kMovieHeapAlignment, kMovieHeapAlignment, 0, 0, 0, 1) == 0) {
    return false;
  }
  s_iMemClass = id;
  return true;
}

void ReleaseSpecificHeap() {
  if (s_iMemClass != 0) MEMCLASS_remove(s_iMemClass);
  s_iMemClass = 0;
}

int32_t SpecificHeapClass() { return s_iMemClass; }
