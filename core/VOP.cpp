/*
 * Serves small requests from the pools and the rest from the heap library, with AllocFront as the
 * common path for both kinds of allocation. Blocks carry no mark of their origin as far as this
 * layer is concerned: freeing and resizing ask each pool whether it owns the address and otherwise
 * turn to the heap library. The current label and class id are shared state that applies to heap
 * requests from any caller.
 */
#include "core/VOP.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/MallocInit.h"
#include "core/MemoryLibrary.h"
#include "platform/arena/ByteSwap.h"

std::atomic<uint8_t> g_bMemInitialized{0};
std::atomic<const char*> g_memLabel{nullptr};
std::atomic<int32_t> g_classid{0};
// Constant initialisation puts the pools in a valid state before any static constructor runs, as
// one of those may already allocate.
constinit MemPool g_smallPool[kSmallPoolCount];

namespace {

const char* LabelOr(const char* label) { return label ? label : g_memLabel.load(); }

// A block from the smallest pool that has one and whose blocks meet the alignment.
void* AllocFromPools(int32_t size, uint32_t alignment) {
  for (MemPool& pool : g_smallPool) {
    if (pool.BlockSize() < static_cast<uint32_t>(size)) continue;
    if (pool.BlockAlignment() < alignment) continue;
    // An exhausted pool does not end the search; a later one with large enough blocks may still
    // serve the request.
    if (void* block = pool.Alloc()) return block;
  }
  return nullptr;
}

void ReportOutOfMemory(const char* what, int32_t size) {
  std::printf("\nMEMORY ALLOCATION ERROR: %s failed for %d bytes. Out of memory?: Largest unused "
              "== %d, Total free ==  %d.\n\n",
              what, size, MEM_largestunused(0), MEM_totalunused(0));
  // Flushed at once so that the message is out even if the program stops soon after.
  std::fflush(stdout);
}

// poolAlignment: the alignment a pool block must have to be used (1: any).
void* AllocFront(const char* label, int32_t size, int32_t alignment, uint32_t poolAlignment,
                 uint32_t flags, const char* what) {
  if (size >= 0 && size <= kSmallBlockLimit) {
    if (void* block = AllocFromPools(size, poolAlignment)) {
      std::memset(block, 0, static_cast<size_t>(size));
      return block;
    }
  }
  const bool lowEnd = (flags & MEMFLAG_LOW_END) != 0;
  // The low-end flag is consumed here and not passed on to the heap library. It only keeps a
  // request above 256 bytes from being given the high-end flag; a smaller one that found no pool
  // block does not get that flag here either.
  flags &= ~MEMFLAG_LOW_END;
  if (size > kSmallBlockLimit && !lowEnd) flags |= MEMFLAG_HIGH_END;
  void* block = MEM_allocalign(LabelOr(label), size, alignment, 0,
                               flags | static_cast<uint32_t>(g_classid.load()));
  if (block == nullptr) {
    ReportOutOfMemory(what, size);
    return nullptr;
  }
  std::memset(block, 0, static_cast<size_t>(size));
  return block;
}

MemPool* PoolHolding(const void* block) {
  for (MemPool& pool : g_smallPool) {
    if (pool.Owns(block)) return &pool;
  }
  return nullptr;
}

}  // namespace

void* VOP_alloc(const char* label, int32_t size, uint32_t flags) {
  VOP_startmemory();
  // The 32 applies to heap blocks only. A pool alignment of 1 accepts any pool, so callers that
  // depend on an alignment need VOP_allocalign.
  return AllocFront(label, size, 32, 1, flags, "MEM_alloc");
}

void* VOP_allocalign(const char* label, int32_t size, int32_t alignment, uint32_t flags) {
  // A pool's blocks are used only when they meet the alignment asked for.
  const int32_t aligned = std::max(alignment, 32);
  return AllocFront(label, size, aligned, static_cast<uint32_t>(aligned), flags,
                    "MEM_allocalign");
}

void* VOP_realloc(const char* label, void* block, int32_t size, uint32_t flags) {
  if (block == nullptr) return VOP_alloc(label, size, flags);
  const MemPool* pool = PoolHolding(block);
  // For a pool block this is the pool's block size, not the size first asked for. A 20-byte
  // request held in a 64-byte block therefore stays put when resized to 64, but moves when resized
  // to 40.
  const int32_t oldSize = pool ? static_cast<int32_t>(pool->BlockSize()) : MEM_size(block);
  if (size == oldSize) return block;
  void* moved = VOP_alloc(label, size, flags);
  if (moved == nullptr) return nullptr;
  // The smaller of the two sizes keeps the copy inside both blocks, whether the block grows or
  // shrinks.
  std::memcpy(moved, block, static_cast<size_t>(std::min(oldSize, size)));
  VOP_free(block);
  return moved;
}

int VOP_free(void* block) {
  if (MemPool* pool = PoolHolding(block)) {
    pool->Free(block);
    return 1;
  }
  return MEM_free(block);
}

void VOP_setallocid(const char* label) { g_memLabel = label; }
const char* VOP_getallocid() { return g_memLabel.load(); }
// Handing back the previous id lets a caller switch heaps for a while and then restore what was
// set before.
int32_t VOP_setclassid(int32_t id) { return g_classid.exchange(id); }

void* GameMalloc(size_t size) {
  // Tested before the narrowing cast, which would turn a size such as 0x80000000 into a negative
  // one.
  if (size > INT32_MAX) return nullptr;
  const char* label = g_memLabel.load();
  return VOP_alloc(label ? label : "malloc", static_cast<int32_t>(size), MEMFLAG_CLASS_ALIGN);
}

void* GameRealloc(void* block, size_t size) {
  if (size > INT32_MAX) return nullptr;
  const char* label = g_memLabel.load();
  return VOP_realloc(label ? label : "realloc", block, static_cast<int32_t>(size),
                     MEMFLAG_CLASS_ALIGN);
}

void GameFree(void* block) { VOP_free(block); }

bool freeSmall(void* block) {
  MemPool* pool = PoolHolding(block);
  if (pool == nullptr) return false;
  pool->Free(block);
  return true;
}

void VOP_charfill(void* destination, int32_t count, uint8_t value) {
  if (count > 0) std::memset(destination, value, static_cast<size_t>(count));
}

void VOP_intfill(void* destination, int32_t byteCount, uint32_t value) {
  auto* bytes = static_cast<uint8_t*>(destination);
  // Only whole words are written: a count of 10 stores at offsets 0 and 4 and leaves the last two
  // bytes.
  for (int32_t i = 0; i + 4 <= byteCount; i += 4) kestrel::StoreLE32(bytes + i, value);
}

void VOP_startmemory() {
  // The flag is set before mallocinit runs, so its own allocations do not re-enter.
  if (g_bMemInitialized.load(std::memory_order_acquire) == 0 &&
      g_bMemInitialized.exchange(1) == 0) {
    // Of several callers that pass the first load together, only the one whose exchange returned 0
    // gets here.
    mallocinit();
  }
}
