/*
 * Hands out equal blocks from a single storage range, with the free list held as console addresses
 * inside the free blocks. Create takes the storage and Reset threads the list; Alloc then pops the
 * head and Free pushes a new one, both under a spin lock. Free blocks stay poisoned, so a block is
 * unpoisoned before its link is read.
 */
#include "core/MemPool.h"

#include <thread>

#include "core/Poison.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleAddress.h"

using kestrel::ToConsole;
using kestrel::ToHost;

namespace {

// 5 becomes 8, 12 becomes 16 and 20 becomes 32. The result is at least 4, enough for the free-list
// link.
uint32_t RoundBlockSize(uint32_t size) {
  if (size < 8) return (size + 3) & ~3u;
  if (size < 16) return (size + 7) & ~7u;
  return (size + 15) & ~15u;
}

}  // namespace

void MemPool::Lock() {
  while (locked_.exchange(true, std::memory_order_acquire)) {
    while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
}

void MemPool::Unlock() { locked_.store(false, std::memory_order_release); }

bool MemPool::Create(int32_t blockSize, int32_t count) {
  if (blockSize <= 0 || count <= 0) return false;
  const uint32_t size = RoundBlockSize(static_cast<uint32_t>(blockSize));
  const uint32_t blocks = (static_cast<uint32_t>(count) + 31) & ~31u;
  const uint64_t bytes = uint64_t{size} * blocks;
  if (bytes > 0x7FFFFFFF) return false;
  void* storage = VOP_alloc("MemPool storage", static_cast<int32_t>(bytes), 0x400);
  if (storage == nullptr) return false;
  Lock();
  start_ = ToConsole(storage);
  end_ = start_ + static_cast<uint32_t>(bytes);
  blockSize_ = size;
  blockCount_ = blocks;
  // Released here because Reset takes the same lock, which cannot be nested.
  Unlock();
  Reset();
  check_ = blockSize_ + start_ + blockCount_ + end_;
  return true;
}

CORE_ALLOCATOR_INTERNAL void MemPool::Reset() {
  Lock();
  if (start_ != 0) UnpoisonMemory(ToHost(start_), end_ - start_);
  for (uint32_t block = start_; block < end_; block += blockSize_) {
    // The last block gets link 0, which Alloc reads as an empty list.
    const uint32_t next = block + blockSize_ < end_ ? block + blockSize_ : 0;
    *ToHost<uint32_t>(block) = next;
  }
  if (start_ != 0) PoisonMemory(ToHost(start_), end_ - start_);
  freeHead_ = start_;
  used_ = 0;
  Unlock();
}

// The fields are cleared under the lock and the storage is freed after it. A second call finds
// start_ at 0 and frees nothing.
void MemPool::Destroy() {
  Lock();
  const uint32_t storage = start_;
  const uint32_t bytes = end_ - start_;
  start_ = end_ = freeHead_ = blockSize_ = blockCount_ = 0;
  used_ = 0;
  Unlock();
  if (storage != 0) {
    UnpoisonMemory(ToHost(storage), bytes);
    VOP_free(ToHost(storage));
  }
}

CORE_ALLOCATOR_INTERNAL void* MemPool::Alloc() {
  Lock();
  const uint32_t block = freeHead_;
  if (block == 0) {
    Unlock();
    return nullptr;
  }
  void* p = ToHost(block);
  UnpoisonMemory(p, blockSize_);
  freeHead_ = *static_cast<uint32_t*>(p);
  used_.store(used_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  Unlock();
  return p;
}

// The link is written while the block is still accessible; poisoning comes last.
CORE_ALLOCATOR_INTERNAL void MemPool::Free(void* block) {
  if (block == nullptr) return;
  Lock();
  *static_cast<uint32_t*>(block) = freeHead_;
  freeHead_ = ToConsole(block);
  used_.store(used_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
  PoisonMemory(block, blockSize_);
  Unlock();
}

bool MemPool::Owns(const void* block) const {
  const uintptr_t a = reinterpret_cast<uintptr_t>(block);
  return a >= start_ && a < end_;
}

uint32_t MemPool::BlockAlignment() const {
  // Isolates the lowest set bit: storage at 0x1000 with 48-byte blocks gives 0x1030, so 16.
  const uint32_t bits = start_ | blockSize_;
  return bits & (~bits + 1);
}
