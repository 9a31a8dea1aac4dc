#pragma once
// Named fixed-size pools of the animation runtime. Each pooled class (pose tasks,
// bound clips, message tasks) takes its objects from one pool: a block of the
// tagged allocator, handed out first fit from a free list. A pool that runs dry
// serves the request from the general heap and counts it; the first time it does,
// it reports it (with its usage line), and only then: a pool that stays too small
// would otherwise fill the log every frame. Free sends such a block back there.
//
// A handed-out block starts with an 8-byte header (its size in bytes, header
// included, then padding that keeps the object 8-byte aligned, as host objects with
// pointers need); the object follows. A free block starts with three 32-bit words:
// its size, then the console addresses of the previous and next free blocks; 12
// bytes is the smallest free block. Freed blocks go to the head of the list and are
// never merged: every object of a pool has one size, so first fit reuses them whole.
//
// Pools are static objects: construction only links the pool into the process-wide
// list (newest first); the block is allocated by Reserve (start-up reserves every
// pool, ReserveAll) or by the first Alloc. Main thread only.

#include <cstdint>

namespace ORVO::Character {

class PoolAllocator {
 public:
  static constexpr uint32_t kHeaderBytes = 8;
  static constexpr uint32_t kMinFreeBlock = 12;

  // size: bytes, rounded up to a multiple of 12.
  PoolAllocator(const char* name, uint32_t size);
  // Releases the block and unlinks the pool.
  virtual ~PoolAllocator();
  PoolAllocator(const PoolAllocator&) = delete;
  PoolAllocator& operator=(const PoolAllocator&) = delete;

  // Memory for n bytes: from the pool, else (reported) from the general heap, else
  // null.
  void* Alloc(uint32_t n);
  // Returns memory of Alloc: to the pool when it lies in the pool's block, else to
  // the general heap.
  void Free(void* p);
  // Reports the usage line: name, used (peak) / size, free (free at the peak), and
  // the requests the general heap has served for the pool.
  void Dump() const;
  // Allocates the pool's block (tagged allocator, the pool's name as label, flags
  // 0x400) as one free block; false without memory. Nothing when already reserved.
  bool Reserve();
  static void ReserveAll();
  // A pool for the whole run: made at static initialisation and never destroyed (its
  // block goes with the process).
  static PoolAllocator& ForRun(const char* name, uint32_t size);
  // The pool of that name (its usage line's name, "Pool (PlaybackTask)"); null when
  // there is none.
  static const PoolAllocator* Find(const char* name);

  const char* GetName() const { return m_name; }
  uint32_t GetSize() const { return m_size; }
  uint32_t GetUsed() const { return m_used; }
  uint32_t GetPeak() const { return m_peak; }
  // Requests the general heap served because the pool was full.
  uint32_t GetHeapFallbacks() const { return m_heapFallbacks; }
  bool Contains(const void* p) const;
  // The bytes a block for n bytes of object takes in the pool.
  static constexpr uint32_t BlockBytes(uint32_t n) { return (n + kHeaderBytes + 7u) & ~7u; }

  static PoolAllocator* m_pHead;

 private:
  void ReportExhausted() const;

  const char* m_name;
  uint32_t m_size;
  uint8_t* m_memory = nullptr;
  uint32_t m_freeList = 0;  // console address of the first free block
  PoolAllocator* m_previous = nullptr;
  PoolAllocator* m_next = nullptr;
  uint32_t m_used = 0;
  uint32_t m_peak = 0;
  uint32_t m_heapFallbacks = 0;
};

// Each pooled class declares its pool in a scope named after the class, with the
// pool's name and size (a count of objects times the object's size), and allocates
// through it with class-level operator new and delete:
//
//   namespace AllocatorPlaybackTask {
//   constexpr char name[] = "Pool (PlaybackTask)";
//   constexpr uint32_t size = 400 * sizeof(PlaybackTask);
//   PoolAllocator& g_allocator = PoolAllocator::ForRun(name, size);
//   }
//
// Pooled classes are at most 8-byte aligned.

}  // namespace ORVO::Character
