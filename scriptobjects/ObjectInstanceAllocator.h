#pragma once
// A fixed pool of equal slots over memory its owner gives it (a carve of the
// scripting memory). Each slot ends in a link word; the free slots are threaded
// through those words in address order, so the pool needs no memory of its own and
// never touches the heap after it is laid out.

#include <cstddef>
#include <cstdint>

class BSUtilObjectInstanceMemoryAllocator {
 public:
  // The slot for objects of objectSize bytes: the object, then its link word.
  static constexpr size_t SlotSize(size_t objectSize) {
    return (objectSize + alignof(void*) - 1) / alignof(void*) * alignof(void*) + sizeof(void*);
  }

  // Lays `capacity` slots for objects of objectSize bytes over base (which holds at
  // least capacity * SlotSize(objectSize) bytes, pointer-aligned). Null base: an
  // empty pool that gives nothing.
  void Init(void* base, size_t objectSize, int capacity);
  // Forgets the memory; every slot handed out must be back.
  void Reset() { Init(nullptr, 0, 0); }

  // The head of the free list, counted as used; null when every slot is in use.
  void* GetFreeElement();
  // Gives a slot of this pool back (nothing for memory the pool does not own).
  void FreeElement(void* element);
  // True when the address is the start of one of the pool's slots.
  bool DoWeOwnThisMemory(const void* element) const;

  int GetCapacity() const { return m_capacity; }
  int GetNumUsed() const { return m_used; }
  size_t GetSlotSize() const { return m_slotSize; }
  size_t GetTotalSize() const { return m_slotSize * static_cast<size_t>(m_capacity); }

 private:
  void*& LinkOf(void* slot) const {
    return *reinterpret_cast<void**>(static_cast<unsigned char*>(slot) + m_linkOffset);
  }

  unsigned char* m_base = nullptr;
  size_t m_linkOffset = 0;
  size_t m_slotSize = 0;
  int m_capacity = 0;
  int m_used = 0;
  void* m_freeHead = nullptr;
};
