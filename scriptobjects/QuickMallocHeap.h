#pragma once
// A bump allocator over one block: pieces are handed out in turn and never freed one
// by one; the block goes back as a whole. The script system takes the placed
// triggers' script objects from one while it builds the trigger table, sized for them
// exactly. The owner gives the block back with Release: a heap that lives to program
// exit keeps its block past the memory library's end, so the destructor frees nothing.

#include <cstddef>

class QuickMallocHeap {
 public:
  QuickMallocHeap() = default;
  ~QuickMallocHeap() = default;
  QuickMallocHeap(const QuickMallocHeap&) = delete;
  QuickMallocHeap& operator=(const QuickMallocHeap&) = delete;

  // Takes a block of `bytes` (a held block goes back first). False, with a message,
  // when the memory is not there; 0 bytes: no block, nothing to give.
  bool Create(size_t bytes);
  // Gives the block back.
  void Release();

  // The next `size` bytes at a multiple of the power-of-two `alignment`; null when
  // they do not fit.
  void* Alloc(size_t size, size_t alignment);
  // True when the address lies in the block.
  bool Owns(const void* address) const;

  size_t GetSize() const { return m_size; }
  size_t GetUsed() const { return m_used; }

 private:
  unsigned char* m_block = nullptr;
  size_t m_size = 0;
  size_t m_used = 0;
};
