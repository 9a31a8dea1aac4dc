/*
 * Runs heaps laid over address ranges, each bounded by a low guard, whose data is the class
 * record, and a high guard. MEMCLASS_create builds that frame and enters the record in memclass,
 * where the class id in a request's or block's flags finds it again. MEM_allocaligna turns a
 * request into sizes and an alignment mask, searches the free list and carves the block out;
 * MEM_free merges the block with free neighbours and puts the result back. Blocks sit in the
 * address chain, and free ones also in the free list, so a change to either is made under the
 * class lock once the heap is registered.
 */
#include "core/MemoryLibrary.h"

#include <algorithm>
#include <cstring>

#include "core/Poison.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/os/OSReport.h"

using kestrel::ToConsole;
using kestrel::ToHost;

Veskmem::AllocFreeCallbacks Veskmem::gAllocFreeCallbacks{};
int (*MEM_allocfailcallback)(int, int32_t, uint32_t) = nullptr;
uint32_t mb_default = 0;
MemClassRecord* memclass[kMemClassCount] = {};

namespace {

// One mutex per class id, in the program image, named by console address from the
// class record.
MUTEX g_classMutexes[kMemClassCount];

// A free block keeps two 4-byte links in its data, so no block may have less than 8 bytes of it.
constexpr uint32_t kSmallestData = 8;
constexpr uint32_t kSplitMinimum = 48;

CORE_ALLOCATOR_INTERNAL MemBlockHeader* Block(uint32_t address) {
  return ToHost<MemBlockHeader>(address);
}
CORE_ALLOCATOR_INTERNAL MemFreeBlock* FreeBlock(uint32_t address) {
  return ToHost<MemFreeBlock>(address);
}
uint32_t Address(const void* p) { return ToConsole(p); }

// Both roundings need a power of two: with 32, 100 goes up to 128 and down to 96.
uint64_t RoundUp(uint64_t value, uint64_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
uint64_t RoundDown(uint64_t value, uint64_t alignment) { return value & ~(alignment - 1); }
bool IsPowerOfTwo(int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

// The distance to the next header, so it counts the header, the tail and any padding. It has no
// meaning for the high guard, whose next is 0.
CORE_ALLOCATOR_INTERNAL uint32_t SpanOf(const MemBlockHeader* block) {
  return block->next - Address(block);
}
// Goes by the flag bits, not the tag. This works because AllocateLocked strips both bits from the
// caller's flags before storing them.
CORE_ALLOCATOR_INTERNAL bool IsInUse(const MemBlockHeader* block) {
  return (block->flags & (MEMBLOCK_FREE | MEMBLOCK_GUARD)) == 0;
}

CORE_ALLOCATOR_INTERNAL void LockClass(MemClassRecord* record) {
  if (record->hasMutex) MUTEX_lock(ToHost<MUTEX>(record->mutex));
}
CORE_ALLOCATOR_INTERNAL void UnlockClass(MemClassRecord* record) {
  if (record->hasMutex) MUTEX_unlock(ToHost<MUTEX>(record->mutex));
}

// The mask keeps the index within 0 to 63, the size of the table; the result is null when no heap
// has that id.
MemClassRecord* ClassForFlags(uint32_t flags) { return memclass[flags & MEMFLAG_CLASS_MASK]; }

// The circular list always holds the sentinel, so the first and last blocks need no special case.
CORE_ALLOCATOR_INTERNAL void UnlinkFree(MemFreeBlock* block) {
  FreeBlock(block->previousFree)->nextFree = block->nextFree;
  FreeBlock(block->nextFree)->previousFree = block->previousFree;
}

// Links a block into the address-ordered free list, searching from whichever end
// of the list lies nearer by address, and marks it free with its span as size.
CORE_ALLOCATOR_INTERNAL void AddToFreeList(MemClassRecord* record, MemBlockHeader* header) {
  const uint32_t address = Address(header);
  MemFreeBlock* sentinel = &record->sentinel;
  const uint32_t sentinelAddress = Address(sentinel);
  // The span comes from the next link, so the block must already be in the address chain.
  header->size = SpanOf(header);
  header->tag = MEMTAG_FREE;
  header->flags = MEMBLOCK_FREE;

  const uint32_t first = sentinel->nextFree;
  const uint32_t last = sentinel->previousFree;
  uint32_t successor = sentinelAddress;
  if (first != sentinelAddress) {
    // Halving the difference avoids overflowing a 32-bit sum. With first 0x1000 and last 0x3000, a
    // block at 0x1800 is searched for upward from first, one at 0x2800 downward from last.
    if (address <= first + (last - first) / 2) {
      successor = first;
      while (successor != sentinelAddress && successor < address) {
        successor = FreeBlock(successor)->nextFree;
      }
    } else {
      uint32_t predecessor = last;
      while (predecessor != sentinelAddress && predecessor > address) {
        predecessor = FreeBlock(predecessor)->previousFree;
      }
      successor = FreeBlock(predecessor)->nextFree;
    }
  }
  auto* block = reinterpret_cast<MemFreeBlock*>(header);
  // Inserts before the successor. Its old previousFree has to be read before the last line
  // overwrites it. In an empty list the sentinel is both neighbours.
  block->nextFree = successor;
  block->previousFree = FreeBlock(successor)->previousFree;
  FreeBlock(block->previousFree)->nextFree = address;
  FreeBlock(successor)->previousFree = address;
}

// Links `block` into the address chain between `before` and `after`.
CORE_ALLOCATOR_INTERNAL void LinkBetween(uint32_t before, uint32_t block, uint32_t after) {
  Block(block)->previous = before;
  Block(block)->next = after;
  Block(before)->next = block;
  Block(after)->previous = block;
}

// One allocation worked out in 64 bits, so that sums of sizes and addresses do not wrap. The mask
// applies to the data address plus offset, so it is that inner point, not the block's start, that
// gets aligned.
struct Request {
  uint64_t size;
  uint64_t offset;
  uint64_t mask;  // alignment - 1 for p + offset
  uint64_t need;  // bytes of data and tail
  uint64_t total; // need and the header
  bool highEnd;
  bool largest;
};

// A null block means that nothing fits. extra is the number of bytes set aside for alignment
// besides Request::total.
struct Placement {
  MemFreeBlock* block = nullptr;
  uint64_t extra = 0;
};

// Padding below the header when placing at the low end. A block at 0x1000 with mask 31 and offset
// 0 would have its data at 0x1010; 16 more bytes bring it to 0x1020. The outer mask turns a full
// step of 32 into 0 when the data is already aligned.
uint64_t LowExtra(uint64_t block, const Request& r) {
  return ((r.mask + 1) - ((block + 16 + r.offset) & r.mask)) & r.mask;
}
// How far the data must move down from the top of the block to be aligned. For a block at 0x1000
// with span 0x100, need 40 and mask 31, the data would start at 0x10D8; the result 24 moves it to
// 0x10C0.
uint64_t HighExtra(uint64_t block, uint64_t span, const Request& r) {
  return (block + span - r.need + r.offset) & r.mask;
}

// Walks the whole list. The strict comparison keeps the first of equal blocks, so a tie goes to
// the lowest address, or to the highest for a high-end request. If the winner cannot also hold the
// padding the request fails; smaller blocks are not tried.
CORE_ALLOCATOR_INTERNAL Placement FindLargest(MemClassRecord* record, const Request& r) {
  const uint32_t sentinel = Address(&record->sentinel);
  Placement best;
  uint64_t bestData = 0;
  for (uint32_t a = r.highEnd ? record->sentinel.previousFree : record->sentinel.nextFree;
       a != sentinel;) {
    MemFreeBlock* block = FreeBlock(a);
    const uint64_t data = block->header.size - 16;
    if (data >= r.total && (best.block == nullptr || data > bestData)) {
      best.block = block;
      bestData = data;
    }
    a = r.highEnd ? block->previousFree : block->nextFree;
  }
  if (best.block == nullptr) return {};
  const uint64_t span = best.block->header.size;
  // Placed at the low end, the largest block keeps the whole mask in reserve.
  best.extra = r.highEnd ? HighExtra(Address(best.block), span, r) : r.mask;
  if (r.total + best.extra > span) return {};
  return best;
}

// Takes the first block whose span holds the request and its own padding, which is the lowest such
// address, or the highest for a high-end request.
CORE_ALLOCATOR_INTERNAL Placement FindFirstFit(MemClassRecord* record, const Request& r) {
  const uint32_t sentinel = Address(&record->sentinel);
  for (uint32_t a = r.highEnd ? record->sentinel.previousFree : record->sentinel.nextFree;
       a != sentinel;) {
    MemFreeBlock* block = FreeBlock(a);
    const uint64_t span = block->header.size;
    const uint64_t extra = r.highEnd ? HighExtra(a, span, r) : LowExtra(a, r);
    if (r.total + extra <= span) return {block, extra};
    a = r.highEnd ? block->previousFree : block->nextFree;
  }
  return {};
}

// Whether the rest [start, end) is worth a free block of its own, measured with
// both ends rounded to the heap's default alignment.
bool WorthSplitting(uint64_t start, uint64_t end, uint32_t alignment) {
  // With alignment 32, a rest from 0x1014 to 0x1050 shrinks to 0x1020 to 0x1040, only 32 bytes,
  // and is not split off. The high > low test keeps the unsigned subtraction from wrapping when
  // the rest is smaller than one alignment step.
  const uint64_t low = RoundUp(start, alignment);
  const uint64_t high = RoundDown(end, alignment);
  return high > low && high - low >= kSplitMinimum;
}

// Takes the chosen free block and returns the header of the new block in use.
CORE_ALLOCATOR_INTERNAL MemBlockHeader* TakeBlock(MemClassRecord* record, const Placement& place,
                                                  const Request& r) {
  MemFreeBlock* free = place.block;
  UnlinkFree(free);
  // Everything needed from the old header is read now: the new header can start less than 16 bytes
  // above it and overwrite it.
  const uint64_t base = Address(free);
  const uint64_t span = free->header.size;
  const uint32_t before = free->header.previous;
  const uint32_t after = free->header.next;
  free->header.tag = MEMTAG_TAKEN;
  free->header.flags &= ~MEMBLOCK_FREE;

  if (!r.highEnd) {
    // For base 0x1000, 100 bytes, no tail and mask 31, the padding is 16: the header lands at
    // 0x1010, the data at 0x1020, and the rest starts at 0x1084, just past the data. A
    // largest-block request reserves the whole mask instead, so its rest can start a little
    // higher.
    const uint64_t data = base + 16 + LowExtra(base, r);
    const uint32_t header = static_cast<uint32_t>(data - 16);
    const uint64_t restStart = RoundUp(base + r.total + place.extra, 4);
    // A gap below the new header becomes part of the previous block's span.
    if (WorthSplitting(restStart, base + span, record->alignment)) {
      const uint32_t rest = static_cast<uint32_t>(restStart);
      LinkBetween(before, header, after);
      // The links have to be in place before AddToFreeList, which takes the rest's size from them.
      LinkBetween(header, rest, after);
      AddToFreeList(record, Block(rest));
    } else {
      LinkBetween(before, header, after);
    }
    return Block(header);
  }

  const uint64_t data = base + span - r.need - place.extra;
  const uint32_t header = static_cast<uint32_t>(data - 16);
  // The part below the new header stays at base and keeps its previous link. It goes back on the
  // free list with its shorter span, or, when too small, joins the span of the block before it.
  if (WorthSplitting(base, header, record->alignment)) {
    LinkBetween(static_cast<uint32_t>(base), header, after);
    AddToFreeList(record, Block(static_cast<uint32_t>(base)));
  } else {
    LinkBetween(before, header, after);
  }
  return Block(header);
}

void FillInfo(MemBlockInfo_t* info, MemBlockHeader* header) {
  info->header = header;
  info->span = static_cast<int32_t>(SpanOf(header));
  info->data = header + 1;
}

// Under the class lock.
CORE_ALLOCATOR_INTERNAL void* AllocateLocked(MemClassRecord* record, const Request& r,
                                             uint32_t flags) {
  const Placement place = r.largest ? FindLargest(record, r) : FindFirstFit(record, r);
  if (place.block == nullptr) return nullptr;
  MemBlockHeader* header = TakeBlock(record, place, r);
  header->tag = MEMTAG_USED;
  // The class id stays in the stored flags, and MEM_free finds the heap by it. The two state bits
  // are removed so that a request cannot make its block look free or like a guard.
  header->flags = static_cast<uint16_t>(flags & 0xFFFF & ~(MEMBLOCK_FREE | MEMBLOCK_GUARD));
  header->size = static_cast<uint32_t>(r.size);
  // Covers just the bytes asked for, not the tail or the padding.
  UnpoisonMemory(header + 1, r.size);
  return header + 1;
}

}  // namespace

// Returns null for a negative size, an offset outside 0 to size, an alignment that is neither 0
// nor a power of two, or a class that does not exist. Size 0 is accepted and gets a block with the
// smallest data area.
CORE_ALLOCATOR_INTERNAL void* MEM_allocaligna(const char* label, int32_t size, int32_t alignment,
                                              int32_t offset, uint32_t flags, int) {
  if (size < 0 || offset < 0 || offset > size) return nullptr;
  if (alignment != 0 && !IsPowerOfTwo(alignment)) return nullptr;
  if (flags == 0) flags = mb_default;
  MemClassRecord* record = ClassForFlags(flags);
  if (record == nullptr) return nullptr;

  MemBlockInfo_t info{label, nullptr, 0, alignment, offset, flags, nullptr, size};
  const auto& callbacks = Veskmem::gAllocFreeCallbacks;
  // Runs before the lock is taken, with header and data still null and the span 0.
  if (callbacks.beforeAlloc) callbacks.beforeAlloc(&info);

  Request r{};
  r.size = static_cast<uint64_t>(size);
  r.offset = static_cast<uint64_t>(offset);
  r.highEnd = (flags & MEMFLAG_HIGH_END) != 0;
  r.largest = (flags & MEMFLAG_LARGEST) != 0;
  if (alignment != 0) r.mask = static_cast<uint64_t>(alignment) - 1;
  else if (flags & MEMFLAG_CLASS_ALIGN) r.mask = record->classAlignment - 1;
  else r.mask = record->alignment - 1;
  // Alignments of 1 and 2 are raised to 4. A high-end request is also raised to at least the
  // heap's default alignment.
  r.mask = std::max<uint64_t>(r.mask, 3);
  if (r.highEnd) r.mask = std::max<uint64_t>(r.mask, record->alignment - 1);
  // 5 bytes with no tail need 8, 24 with the header; 100 bytes with a 4-byte tail need 104, and
  // 120 with the header.
  r.need = std::max<uint64_t>(kSmallestData, r.size + record->tailSize);
  r.total = r.need + 16;

  for (;;) {
    LockClass(record);
    if (void* data = AllocateLocked(record, r, flags)) {
      // Filled in under the lock, because the span is read from the next link, which another
      // thread's call may change once the lock is released.
      FillInfo(&info, static_cast<MemBlockHeader*>(data) - 1);
      UnlockClass(record);
      if (callbacks.afterAlloc) callbacks.afterAlloc(&info);
      return data;
    }
    // The callback runs with the class lock held. Each return of 1 repeats the search, so one that
    // keeps returning 1 without making room keeps this loop running.
    const bool again = MEM_allocfailcallback && MEM_allocfailcallback(0, size, flags) == 1;
    UnlockClass(record);
    if (!again) return nullptr;
  }
}

void* MEM_allocalign(const char* label, int32_t size, int32_t alignment, int32_t offset,
                     uint32_t flags) {
  return MEM_allocaligna(label, size, alignment, offset, flags, 0);
}

void* MEM_allocz(const char* label, int32_t size, uint32_t flags) {
  return MEM_allocaligna(label, size, 0, 0, flags, 0);
}

// Returns 1 when the block was freed or data is null, and 0 when the free is refused. The class
// comes from the block's own header, so data must be a pointer that an allocation returned.
CORE_ALLOCATOR_INTERNAL int MEM_free(void* data) {
  if (data == nullptr) return 1;
  MemBlockHeader* header = static_cast<MemBlockHeader*>(data) - 1;
  MemClassRecord* record = ClassForFlags(header->flags);
  if (record == nullptr) return 0;
  LockClass(record);
  if (header->tag != MEMTAG_USED) {
    // Not a block in use: a wrong pointer or a second free. Refused, so the heap
    // stays whole.
    UnlockClass(record);
    OSReport("MEM_free: %p is not a block in use (tag %#x); not freed\n", data, header->tag);
    return 0;
  }
  const auto& callbacks = Veskmem::gAllocFreeCallbacks;
  MemBlockInfo_t info{nullptr, header, static_cast<int32_t>(SpanOf(header)), 0, 0,
                      header->flags, data, static_cast<int32_t>(header->size)};
  if (callbacks.beforeFree) callbacks.beforeFree(&info);
  PoisonMemory(data, header->size);

  MemBlockHeader* merged = header;
  MemBlockHeader* previous = Block(header->previous);
  // A free block below absorbs this one. It leaves the free list first because its span changes;
  // AddToFreeList links it again at the end with the new size.
  if (previous->flags & MEMBLOCK_FREE) {
    UnlinkFree(reinterpret_cast<MemFreeBlock*>(previous));
    previous->next = header->next;
    Block(header->next)->previous = Address(previous);
    merged = previous;
  }
  // Read through merged, whose next link already skips the freed header if the block below took it
  // in.
  MemBlockHeader* next = Block(merged->next);
  if (next->flags & MEMBLOCK_FREE) {
    UnlinkFree(reinterpret_cast<MemFreeBlock*>(next));
    merged->next = next->next;
    Block(next->next)->previous = Address(merged);
  }
  // Reclaim the alignment gap that allocation may have added to the span of the
  // block in use below.
  MemBlockHeader* below = Block(merged->previous);
  if (IsInUse(below)) {
    // A block in use stores its requested size, so its true end can be worked out. If below is at
    // 0x1000 with 100 bytes and no tail, it ends at 0x1074; a merged block at 0x1090 then moves
    // down to 0x1074 and gains 28 bytes.
    const uint64_t dataEnd =
        RoundUp(std::max<uint64_t>(kSmallestData, uint64_t{below->size} + record->tailSize), 4);
    const uint32_t lowest = static_cast<uint32_t>(Address(below) + 16 + dataEnd);
    if (lowest < Address(merged)) {
      // Read before linking, since the lower header may overlap the old one.
      const uint32_t after = merged->next;
      LinkBetween(Address(below), lowest, after);
      merged = Block(lowest);
    }
  }
  AddToFreeList(record, merged);
  // Runs under the lock, unlike afterAlloc. After a merge, info.header may point into the middle
  // of a larger free block, so it serves as an address only.
  if (callbacks.afterFree) callbacks.afterFree(&info);
  UnlockClass(record);
  return 1;
}

// Gives the size that was requested, not the span. It checks nothing, so data must be a block in
// use.
CORE_ALLOCATOR_INTERNAL int32_t MEM_size(const void* data) {
  return static_cast<int32_t>((static_cast<const MemBlockHeader*>(data) - 1)->size);
}

const char* MEM_name(const void*) { return nullptr; }

int32_t MEM_tailsize(const char*, uint32_t flags) {
  if (flags == 0) flags = mb_default;
  const MemClassRecord* record = ClassForFlags(flags);
  return record ? static_cast<int32_t>(record->tailSize) : 0;
}

// Calls visit(span) for every free block of the class, under its lock; false when
// the class does not exist. Id 0 means the class of the default flags.
template <typename Visit>
CORE_ALLOCATOR_INTERNAL bool ForEachFreeSpan(int id, Visit visit) {
  if (id == 0) id = static_cast<int>(mb_default & MEMFLAG_CLASS_MASK);
  if (id < 0 || id >= kMemClassCount || memclass[id] == nullptr) return false;
  MemClassRecord* record = memclass[id];
  LockClass(record);
  const uint32_t sentinel = Address(&record->sentinel);
  for (uint32_t a = record->sentinel.nextFree; a != sentinel; a = FreeBlock(a)->nextFree) {
    const uint32_t span = FreeBlock(a)->header.size;  // read here: helpers are checked
    visit(span);
  }
  UnlockClass(record);
  return true;
}

// Counts the 16-byte header, which MEM_totalunused leaves out: free spans of 64 and 128 give 128
// here and 48 + 112 = 160 there. Both return 0 for a class that does not exist.
int32_t MEM_largestunused(int id) {
  uint32_t largest = 0;
  ForEachFreeSpan(id, [&](uint32_t span) {
    if (span > largest) largest = span;
  });
  return static_cast<int32_t>(largest);
}

int32_t MEM_totalunused(int id) {
  int64_t total = 0;
  ForEachFreeSpan(id, [&](uint32_t span) { total += span - 16; });
  return static_cast<int32_t>(total);
}

// Sets up class 0 with 32-byte alignments, no tail and a mutex. The result is dropped, so a
// refused range shows only as a null memclass[0].
void MEM_initadr(void* base, int32_t size) {
  MEMCLASS_create(0, "RAM", base, size, 32, 32, 0, 0, 0, 1);
}

CORE_ALLOCATOR_INTERNAL int32_t MEMCLASS_create(int id, const char* name, void* base,
                                                int32_t size, int32_t alignment,
                                                int32_t classAlignment, int32_t tailSize,
                                                int32_t, int32_t, int withMutex) {
  // Refused: an id outside the table (MEMCLASS_getfree gives 64 when it is full),
  // a slot in use, alignments that are not powers of two, a range that is not in
  // the arena or too small to hold the guards and one block.
  if (id < 0 || id >= kMemClassCount || memclass[id] != nullptr) return 0;
  if (!IsPowerOfTwo(alignment) || !IsPowerOfTwo(classAlignment) || tailSize < 0 ||
      tailSize % 4 != 0 || size <= 0) {
    return 0;
  }
  const uint64_t start = reinterpret_cast<uintptr_t>(base);
  if (start % 4 != 0 || !kestrel::InConsoleArena(base, static_cast<size_t>(size))) return 0;
  const uint64_t a = static_cast<uint64_t>(classAlignment);
  const uint64_t t = static_cast<uint64_t>(tailSize);
  const uint64_t end = RoundDown(start + static_cast<uint64_t>(size), 4);
  // The first block's data is aligned to the class alignment, with its header 16 bytes below,
  // clear of the low guard and the record. For start 0x10000, alignment 32 and no tail, the sum
  // 0x100BB rounds down to 0x100A0, so the header is at 0x10090.
  const uint64_t firstFree = RoundDown(start + t + a + 155, a) - 16;
  // The first test keeps end - 48 - t from going below start and wrapping; the second leaves room
  // for a header and 8 bytes of data. With size 0x1000 in the example above, the high guard is at
  // 0x10FD0 and the returned span is 3904.
  if (end < start + 48 + t || end - 48 - t < firstFree + 16 + kSmallestData) return 0;
  const uint64_t highGuard = end - 48 - t;

  PoisonMemory(base, static_cast<size_t>(end - start));
  auto* lowGuard = static_cast<MemBlockHeader*>(base);
  // The record directly follows the low guard's header, as that block's data.
  auto* record = reinterpret_cast<MemClassRecord*>(lowGuard + 1);
  UnpoisonMemory(record, sizeof *record);
  *record = MemClassRecord{};
  // The first characters of the name; no terminator when it fills all eight.
  const char* text = name ? name : "";
  std::memcpy(record->name, text, std::min(std::strlen(text), sizeof record->name));
  record->lowGuard = static_cast<uint32_t>(start);
  record->highGuard = static_cast<uint32_t>(highGuard);
  const uint32_t sentinel = Address(&record->sentinel);
  record->sentinel.header = {MEMTAG_GUARD, 0, 0x7FFFFFFF, 0, 0};
  // Pointing at itself makes the free list empty. The sentinel is in no address chain, so its next
  // and previous stay 0.
  record->sentinel.nextFree = record->sentinel.previousFree = sentinel;
  record->alignment = static_cast<uint32_t>(alignment);
  record->classAlignment = static_cast<uint32_t>(classAlignment);
  record->tailSize = static_cast<uint32_t>(tailSize);
  record->classFlags = static_cast<uint32_t>(id);
  if (withMutex) {
    MUTEX_create(&g_classMutexes[id]);
    record->hasMutex = 1;
    record->mutex = Address(&g_classMutexes[id]);
  }

  *lowGuard = {MEMTAG_GUARD, static_cast<uint16_t>(id | MEMBLOCK_GUARD), sizeof(MemClassRecord),
               static_cast<uint32_t>(firstFree), 0};
  *Block(static_cast<uint32_t>(highGuard)) = {
      MEMTAG_GUARD, static_cast<uint16_t>(id | MEMBLOCK_GUARD | 0x100), 0, 0,
      static_cast<uint32_t>(firstFree)};
  // Both links are set before AddToFreeList, which computes the span from next.
  MemBlockHeader* first = Block(static_cast<uint32_t>(firstFree));
  first->previous = static_cast<uint32_t>(start);
  first->next = static_cast<uint32_t>(highGuard);
  AddToFreeList(record, first);
  // Registered last, once the heap is complete, because allocations find it through this table.
  memclass[id] = record;
  return static_cast<int32_t>(highGuard - firstFree);
}

// Only looks and reserves nothing: the id stays free until MEMCLASS_create registers a heap under
// it.
int MEMCLASS_getfree() {
  for (int id = 2; id < kMemClassCount; ++id) {
    if (memclass[id] == nullptr) return id;
  }
  return kMemClassCount;
}

// Does not visit the heap's blocks, so pointers into it must no longer be used or freed. The mutex
// goes first, since its address is lost when the record is cleared.
int MEMCLASS_remove(int id) {
  if (id < 0 || id >= kMemClassCount || memclass[id] == nullptr) return 0;
  MemClassRecord* record = memclass[id];
  if (record->hasMutex) MUTEX_destroy(ToHost<MUTEX>(record->mutex));
  *record = MemClassRecord{};
  memclass[id] = nullptr;
  return 1;
}

// Frees the blocks in use from the low guard upward. The class lock is held throughout and
// MEM_free takes it again, so the mutex has to allow nested locking by one thread.
CORE_ALLOCATOR_INTERNAL void MEMCLASS_purge(int id) {
  if (id < 0 || id >= kMemClassCount || memclass[id] == nullptr) return;
  MemClassRecord* record = memclass[id];
  LockClass(record);
  uint32_t a = Block(record->lowGuard)->next;
  while (a != record->highGuard) {
    MemBlockHeader* block = Block(a);
    if (!IsInUse(block)) {
      a = block->next;
      continue;
    }
    // The next block in use (or the high guard) survives the merges of this free.
    uint32_t following = block->next;
    // Freeing a block also swallows a free one right above it, whose header then drops out of the
    // chain. With used A, free F and used B, the walk must go from A straight to B.
    while (following != record->highGuard && !IsInUse(Block(following))) {
      following = Block(following)->next;
    }
    // A refused free ends the purge and leaves the blocks above as they are.
    if (MEM_free(block + 1) != 1) break;
    a = following;
  }
  UnlockClass(record);
}

void MEM_restore() {
  // When several ids share one record, only the lowest keeps it. If ids 3 and 5 name the same
  // heap, slot 5 is emptied, so the loop below does not remove that heap twice.
  for (int i = 0; i < kMemClassCount; ++i) {
    for (int j = i + 1; j < kMemClassCount; ++j) {
      if (memclass[j] != nullptr && memclass[j] == memclass[i]) memclass[j] = nullptr;
    }
  }
  for (int id = kMemClassCount - 2; id >= 0; --id) {
    MEMCLASS_remove(id);
    memclass[id] = nullptr;
  }
}
