#pragma once
// A bump-pointer heap over one block: allocations are never freed singly, and the
// block is zero-filled once, when the heap is made.

#include <cstdint>

class QuickMallocHeap {
 public:
  explicit QuickMallocHeap(int32_t size);
  ~QuickMallocHeap();
  QuickMallocHeap(const QuickMallocHeap&) = delete;
  QuickMallocHeap& operator=(const QuickMallocHeap&) = delete;

  // `alignment` is a power of two. Null when the block has no room left (or could
  // not be had).
  void* Alloc(uint32_t size, uint32_t alignment);

  // True when the address lies in the block.
  bool Owns(const void* address) const {
    const uint8_t* at = static_cast<const uint8_t*>(address);
    return base_ != nullptr && at >= base_ && at < base_ + capacity_;
  }

  uint8_t* Base() const { return base_; }
  uint32_t Capacity() const { return capacity_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* cursor_ = nullptr;
  uint32_t capacity_ = 0;
};
