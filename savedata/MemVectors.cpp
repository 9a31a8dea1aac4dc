/*
 * Routes each allocation and release through one shared allocator pointer; the release store pairs
 * with the acquire loads, so a thread that sees the pointer also sees the allocator's earlier
 * setup.
 */
#include "savedata/MemVectors.h"

namespace Veskmc {

constinit std::atomic<ZQ::Allocator::IAllocator*> gAllocator{nullptr};

void SetMemAllocator(ZQ::Allocator::IAllocator* allocator) { gAllocator.store(allocator, std::memory_order_release); }

void* AllocateMemSize(const char* name, uint32_t size, uint32_t alignment, uint32_t, uint32_t) {
  ZQ::Allocator::IAllocator* allocator = gAllocator.load(std::memory_order_acquire);
  if (allocator == nullptr) return nullptr;
  // The tags form a chain, alignment to name to null, and live on the stack only until this call
  // returns.
  const ZQ::TagValuePair nameTag{ZQ::Allocator::kTagName, reinterpret_cast<uintptr_t>(name), nullptr};
  const ZQ::TagValuePair alignmentTag{ZQ::Allocator::kTagAlignment, alignment, &nameTag};
  return allocator->Alloc(size, &alignmentTag);
}

void FreeMemSize(void* block, uint32_t size) {
  ZQ::Allocator::IAllocator* allocator = gAllocator.load(std::memory_order_acquire);
  if (allocator != nullptr && block != nullptr) allocator->Free(block, size);
}

}  // namespace Veskmc
