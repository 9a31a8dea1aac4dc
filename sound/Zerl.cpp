/*
 * Routes allocation, release and copying through replaceable function pointers, which start out on
 * malloc, free and memcpy and return to them when a setter is given null.
 */
#include "sound/Zerl.h"

#include <cstdlib>
#include <cstring>

namespace {

// malloc may return null for 0 bytes, which would look like a failure, so one byte is requested
// instead.
void* ZerlHeapNew(uint32_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void ZerlHeapDelete(void* block) { std::free(block); }
void ZerlRuntimeCopy(void* destination, const void* source, uint32_t bytes) {
  std::memcpy(destination, source, bytes);
}

Snd::ZerlNewFn g_zerlNew = ZerlHeapNew;
Snd::ZerlDeleteFn g_zerlDelete = ZerlHeapDelete;

}  // namespace

namespace Snd {

void* ZERLNew(uint32_t bytes) { return g_zerlNew(bytes); }
void ZERLDelete(void* block) {
  if (block != nullptr) g_zerlDelete(block);
}
void ZERLSetNew(ZerlNewFn allocate) { g_zerlNew = allocate != nullptr ? allocate : ZerlHeapNew; }
void ZERLSetDelete(ZerlDeleteFn release) { g_zerlDelete = release != nullptr ? release : ZerlHeapDelete; }

namespace Zerl {

MemCpyFn gpMemCpy = ZerlRuntimeCopy;

void System::SetMemCpy(MemCpyFn copy) { gpMemCpy = copy != nullptr ? copy : ZerlRuntimeCopy; }

}  // namespace Zerl
}  // namespace Snd
