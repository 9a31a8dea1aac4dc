/*
 * Carves allocations off the front of one VOP_alloc block by moving a cursor up; the destructor
 * frees the whole block.
 */
#include "core/QuickMallocHeap.h"

#include "core/MemoryLibrary.h"
#include "core/VOP.h"

QuickMallocHeap::QuickMallocHeap(int32_t size) {
  base_ = static_cast<uint8_t*>(VOP_alloc("QuickMallocHeap", size, MEMFLAG_CLASS_ALIGN));
  cursor_ = base_;
  capacity_ = base_ ? static_cast<uint32_t>(size) : 0;
}

QuickMallocHeap::~QuickMallocHeap() { VOP_free(base_); }

void* QuickMallocHeap::Alloc(uint32_t size, uint32_t alignment) {
  if (base_ == nullptr || alignment == 0) return nullptr;
  const uint64_t cursor = reinterpret_cast<uintptr_t>(cursor_);
  const uint64_t aligned = (cursor + alignment - 1) & ~(uint64_t{alignment} - 1);
  // Padding counts as used: base 0x1000, cursor 0x1005, size 8 and alignment 16 give aligned
  // 0x1010 and used 24.
  const uint64_t used = aligned + size - reinterpret_cast<uintptr_t>(base_);
  if (used > capacity_) return nullptr;
  cursor_ = base_ + used;
  return base_ + (aligned - reinterpret_cast<uintptr_t>(base_));
}
