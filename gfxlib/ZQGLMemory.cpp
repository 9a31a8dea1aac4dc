/*
 * Holds the library's two allocation hooks, which start out pointing at the default heap routines
 * below.
 */
#include "gfxlib/ZQGLMemory.h"

#include <cstring>

#include "core/MemoryLibrary.h"

namespace ZQGLInternal {

MallocHook ZQGLMalloc = DefaultMalloc;
FreeHook ZQGLFree = DefaultFree;

void* DefaultMalloc(unsigned long size, const char* label) {
  void* block = MEM_allocz(label, static_cast<int32_t>(size), 0);
  // A failed allocation is returned as null.
  if (block) std::memset(block, 0, size);
  return block;
}

void DefaultFree(void* block, unsigned long) { MEM_free(block); }

}  // namespace ZQGLInternal
