#pragma once
// A heap of the tests' own over a block of the standing "RAM" heap, so that tests
// can fill and exhaust it without touching the heaps the program runs on.

#include <gtest/gtest.h>

#include "core/MemoryLibrary.h"
#include "core/Poison.h"
#include "core/VOP.h"

class PrivateHeap {
 public:
  explicit PrivateHeap(int32_t size, int32_t alignment = 32, int32_t classAlignment = 32) {
    block_ = VOP_alloc("test heap", size, 0);
    id_ = MEMCLASS_getfree();
    firstSpan_ = MEMCLASS_create(id_, "test", block_, size, alignment, classAlignment, 0, 0, 0, 1);
  }
  ~PrivateHeap() {
    MEMCLASS_remove(id_);
    VOP_free(block_);
  }
  int id() const { return id_; }
  uint32_t flags(uint32_t extra = 0) const { return static_cast<uint32_t>(id_) | extra; }
  int32_t firstSpan() const { return firstSpan_; }
  uintptr_t base() const { return reinterpret_cast<uintptr_t>(block_); }

 private:
  void* block_ = nullptr;
  int id_ = 0;
  int32_t firstSpan_ = 0;
};

// A copy of a block's header. Headers are poisoned for AddressSanitizer; only the
// allocator's own code, and this, may read them.
CORE_ALLOCATOR_INTERNAL inline MemBlockHeader HeaderOf(const void* data) {
  const auto* header = static_cast<const MemBlockHeader*>(data) - 1;
  MemBlockHeader copy;
  copy.tag = header->tag;
  copy.flags = header->flags;
  copy.size = header->size;
  copy.next = header->next;
  copy.previous = header->previous;
  return copy;
}
