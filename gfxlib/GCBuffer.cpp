/*
 * Takes GCBuffer objects from the ZQGL allocator and rewinds them, measuring the fill before
 * mcurrent returns to mbegin.
 */
#include "gfxlib/GCBuffer.h"

#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

void* GCBuffer::operator new(size_t size) noexcept { return ZQGLInternal::ZQGLMalloc(size, nullptr); }
void GCBuffer::operator delete(void* block, size_t size) noexcept { ZQGLInternal::ZQGLFree(block, size); }

void GCBuffer::Rewind() {
  if (Used() > mhighWater) mhighWater = Used();
  mcurrent = mbegin;
}

}  // namespace ZQGL
