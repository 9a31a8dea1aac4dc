#pragma once
// The library's memory: every block comes from the allocator the game configured,
// asked with two tags, the block's alignment and its name.

#include <atomic>
#include <cstdint>

#include "savedata/ConfigSettings.h"

namespace Veskmc {

// Set by the interface's creation (from the game's thread) and read by the worker.
extern std::atomic<ZQ::Allocator::IAllocator*> gAllocator;

void SetMemAllocator(ZQ::Allocator::IAllocator* allocator);
// A block of `size` bytes, or null (also when no allocator is set). The two last
// words are not read.
void* AllocateMemSize(const char* name, uint32_t size, uint32_t alignment, uint32_t unused1 = 0,
                      uint32_t unused2 = 0);
void FreeMemSize(void* block, uint32_t size);

}  // namespace Veskmc
