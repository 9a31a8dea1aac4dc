/*
 * Hands out pieces of one reserved block per pool through a doubly linked free list kept inside
 * the free memory itself. Alloc reserves the block if needed, unlinks a piece or splits it, and
 * writes its size in front of the object; Free reads that size back to relink the piece. Pieces
 * are poisoned while free, so the list words are written before poisoning and the header after
 * unpoisoning. A list address of 0 marks either end.
 */
#include "anim/PoolAllocator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Poison.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "platform/arena/ConsoleAddress.h"

namespace ORVO::Character {

// Set before any constructor runs, so static pools in different source files can link themselves
// in whatever order they are made.
PoolAllocator* PoolAllocator::m_pHead = nullptr;

namespace {

// The pools of the pooled classes, made in place and never destroyed.
constexpr int kRunPools = 16;
alignas(PoolAllocator) unsigned char g_runPools[kRunPools][sizeof(PoolAllocator)];
int g_numRunPools = 0;

// A free block's three words, in host byte order (the pool's memory is its own).
struct FreeBlock {
  // Lies on the same word as the size in a handed-out block's header.
  uint32_t size;
  uint32_t previous;
  uint32_t next;
};

CORE_ALLOCATOR_INTERNAL FreeBlock* BlockAt(uint32_t address) { return kestrel::ToHost<FreeBlock>(address); }

}  // namespace

// Rounds up, so 100 bytes become 108. The name is kept as a pointer and must outlive the pool.
PoolAllocator::PoolAllocator(const char* name, uint32_t size) : m_name(name), m_size((size + 11u) / 12u * 12u) {
  m_next = m_pHead;
  if (m_pHead != nullptr) m_pHead->m_previous = this;
  m_pHead = this;
}

PoolAllocator::~PoolAllocator() {
  if (m_memory != nullptr) {
    UnpoisonMemory(m_memory, m_size);
    VOP_free(m_memory);
  }
  if (m_previous != nullptr) m_previous->m_next = m_next;
  if (m_next != nullptr) m_next->m_previous = m_previous;
  if (m_pHead == this) m_pHead = m_next;
}

CORE_ALLOCATOR_INTERNAL bool PoolAllocator::Reserve() {
  if (m_memory != nullptr) return true;
  // Too small for even one free record; Alloc then turns to the general heap.
  if (m_size < kMinFreeBlock) return false;
  m_memory = static_cast<uint8_t*>(VOP_alloc(m_name, static_cast<int32_t>(m_size), 0x400));
  if (m_memory == nullptr) return false;
  auto* block = reinterpret_cast<FreeBlock*>(m_memory);
  *block = FreeBlock{m_size, 0, 0};
  m_freeList = kestrel::ToConsole(block);
  PoisonMemory(m_memory, m_size);
  return true;
}

PoolAllocator& PoolAllocator::ForRun(const char* name, uint32_t size) {
  // The storage is a fixed array, so one pool more would be built past its end.
  if (g_numRunPools == kRunPools) {
    std::fprintf(stderr, "PoolAllocator: more than %d pools for the run (%s)\n", kRunPools, name);
    std::abort();
  }
  return *new (g_runPools[g_numRunPools++]) PoolAllocator(name, size);
}

const PoolAllocator* PoolAllocator::Find(const char* name) {
  // The list runs newest first, so among equal names the latest pool is found.
  for (const PoolAllocator* pool = m_pHead; pool != nullptr; pool = pool->m_next) {
    if (std::strcmp(pool->m_name, name) == 0) return pool;
  }
  return nullptr;
}

void PoolAllocator::ReserveAll() {
  // A failed reservation is not reported here; the pool's next Alloc tries again.
  for (PoolAllocator* pool = m_pHead; pool != nullptr; pool = pool->m_next) pool->Reserve();
}

bool PoolAllocator::Contains(const void* p) const {
  const auto* bytes = static_cast<const uint8_t*>(p);
  return m_memory != nullptr && bytes >= m_memory && bytes < m_memory + m_size;
}

CORE_ALLOCATOR_INTERNAL void* PoolAllocator::Alloc(uint32_t n) {
  // Header included and rounded up to 8: a request for 100 bytes needs 112.
  const uint32_t need = BlockBytes(n);
  if (Reserve()) {
    for (uint32_t address = m_freeList; address != 0;) {
      FreeBlock* block = BlockAt(address);
      if (block->size < need) {
        address = block->next;
        continue;
      }
      const FreeBlock taken = *block;
      uint32_t replacement = taken.next;  // what takes the block's place in the list
      // Taking 112 from a block of 1200 leaves a free block of 1088 in its place in the list. A
      // rest under 12 bytes cannot hold the list words, so the whole block is handed out.
      if (taken.size - need >= kMinFreeBlock) {
        auto* rest = reinterpret_cast<FreeBlock*>(reinterpret_cast<uint8_t*>(block) + need);
        *rest = FreeBlock{taken.size - need, taken.previous, taken.next};
        replacement = kestrel::ToConsole(rest);
        if (taken.next != 0) BlockAt(taken.next)->previous = replacement;
      } else if (taken.next != 0) {
        BlockAt(taken.next)->previous = taken.previous;
      }
      if (taken.previous != 0) {
        BlockAt(taken.previous)->next = replacement;
      } else {
        m_freeList = replacement;
      }
      // Must follow the same test as the split, because Free gives back exactly the size recorded
      // here.
      const uint32_t size = taken.size - need >= kMinFreeBlock ? need : taken.size;
      UnpoisonMemory(block, size);
      *reinterpret_cast<uint32_t*>(block) = size;
      reinterpret_cast<uint32_t*>(block)[1] = 0;
      m_used += size;
      if (m_used > m_peak) m_peak = m_used;
      return reinterpret_cast<uint8_t*>(block) + kHeaderBytes;
    }
  }
  if (++m_heapFallbacks == 1) ReportExhausted();
  // Memory from the heap carries no pool header; Free tells it apart by address alone.
  return VOP_alloc(m_name, static_cast<int32_t>(need), 0);
}

CORE_ALLOCATOR_INTERNAL void PoolAllocator::Free(void* p) {
  if (p == nullptr) return;
  if (!Contains(p)) {
    VOP_free(p);
    return;
  }
  auto* block = reinterpret_cast<FreeBlock*>(static_cast<uint8_t*>(p) - kHeaderBytes);
  // Read before the free record overwrites the header.
  const uint32_t size = *reinterpret_cast<uint32_t*>(block);
  *block = FreeBlock{size, 0, m_freeList};
  const uint32_t address = kestrel::ToConsole(block);
  if (m_freeList != 0) BlockAt(m_freeList)->previous = address;
  m_freeList = address;
  m_used -= size;
  // Comes last, once the list words are in place.
  PoisonMemory(block, size);
}

void PoolAllocator::ReportExhausted() const {
  PRINT_string(PRINT_CHANNEL_ALERT, "\n!!!! ALLOCATION FAILURE !!!!\n\n");
  PRINT_string(PRINT_CHANNEL_ALERT,
               "The animation system failed to allocate from a pool; this and its further requests are served\n"
               "from the general heap, and said no more.\n");
  PRINT_string(PRINT_CHANNEL_ALERT, "Please contact your friendly neighborhood engineer\n");
  PRINT_string(PRINT_CHANNEL_ALERT, "and have them increase the proper memory pool.\n\n");
  PRINT_string(PRINT_CHANNEL_ALERT, "Pool Information:\n");
  Dump();
}

// Size less peak is the least room the pool has had; requests served by the heap count in neither
// used nor peak.
void PoolAllocator::Dump() const {
  PRINT_string(PRINT_CHANNEL_ALERT, "\t%23s:  U: %5d (%5d) / %5d.  F: %5d (%5d).  Heap: %u.\n", m_name,
               static_cast<int>(m_used), static_cast<int>(m_peak), static_cast<int>(m_size),
               static_cast<int>(m_size - m_used), static_cast<int>(m_size - m_peak),
               static_cast<unsigned>(m_heapFallbacks));
}

}  // namespace ORVO::Character
