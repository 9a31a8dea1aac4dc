#pragma once
// A pool of fixed-size blocks in one block of memory. Free blocks are chained
// through their first word; blocks are reused last-freed first. Several threads
// allocate, so each pool has a small lock of its own.

#include <atomic>
#include <cstdint>

class MemPool {
 public:
  constexpr MemPool() = default;
  MemPool(const MemPool&) = delete;
  MemPool& operator=(const MemPool&) = delete;

  // Rounds the block size (below 8 up to a multiple of 4, below 16 to 8, else to
  // 16) and the count (to a multiple of 32), takes the storage with VOP_alloc and
  // chains the blocks. False when the storage cannot be had.
  bool Create(int32_t blockSize, int32_t count);
  void Reset();
  // Gives the storage back and clears the pool.
  void Destroy();
  void* Alloc();  // null when every block is in use
  void Free(void* block);
  bool Owns(const void* block) const;

  uint32_t BlockSize() const { return blockSize_; }
  uint32_t BlockCount() const { return blockCount_; }
  uint32_t UsedCount() const { return used_.load(std::memory_order_relaxed); }
  // The alignment every block of the pool has.
  uint32_t BlockAlignment() const;

 private:
  void Lock();
  void Unlock();

  uint32_t start_ = 0;  // console address of the storage
  uint32_t end_ = 0;
  uint32_t freeHead_ = 0;
  uint32_t blockSize_ = 0;
  uint32_t blockCount_ = 0;
  std::atomic<uint32_t> used_{0};  // changed under the lock, read without it
  uint32_t check_ = 0;  // block size + start + count + end, written by Create
  std::atomic<bool> locked_{false};
};
