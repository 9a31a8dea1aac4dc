/*
 * Sets up one heap over the second memory bank and routes allocations to it by putting its class
 * id into the flags.
 */
#include "core/MEM2.h"

#include <cstring>

#include "core/MemoryLibrary.h"
#include "platform/os/OSArena.h"

MEM2Info s_MEM2Info{};

bool MEM2_init() {
  char* low = static_cast<char*>(OSGetMEM2ArenaLo());
  char* high = static_cast<char*>(OSGetMEM2ArenaHi());
  const int id = MEMCLASS_getfree();
  if (id >= kMemClassCount) return false;
  // Filled in before the heap is created, as the creation call takes its size from here.
  s_MEM2Info = {id, low, static_cast<int32_t>(high - low)};
  return MEMCLASS_create(id, "MEM2 heap", low, s_MEM2Info.size, 32, 32, 0, 0, 0, 1) != 0;
}

int MEM2_getclassid() { return s_MEM2Info.classId; }

void* MEM2_allocalign(const char* label, int32_t size, int32_t alignment, uint32_t flags) {
  // The caller's class bits are dropped, so a request cannot select another heap.
  const uint32_t heapFlags = static_cast<uint32_t>(s_MEM2Info.classId) | (flags & ~MEMFLAG_CLASS_MASK);
  void* block = MEM_allocalign(label, size, alignment, 0, heapFlags);
  if (block) std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

void* MEM2_alloc(const char* label, int32_t size, uint32_t flags) {
  return MEM2_allocalign(label, size, 32, flags);
}

int MEM2_free(void* block) { return MEM_free(block); }
