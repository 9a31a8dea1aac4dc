#include "sound/SndMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "sound/SndSystem.h"

namespace {

constexpr uint32_t kRoundTo = 16;
// The largest request: rounded up, it still fits a signed 32-bit size.
constexpr uint32_t kMostBytes = std::numeric_limits<int32_t>::max() - (kRoundTo - 1);

SndHeap* Heap() { return sndgs.heap; }

// Record i (0, -1, -2, ...): record 0 at the table, each further one 8 bytes below.
SNDMEMREC& Record(SndHeap* heap, int32_t i) { return heap->table[i]; }

uint32_t EndOf(const SNDMEMREC& record) { return record.offset + record.size; }

// Makes room at slot `at` by moving the records from `at` to the highest one slot
// further down the table (into the free slot `recordCount`), and stores the new record
// there.
void InsertRecord(SndHeap* heap, int32_t at, SNDMEMREC record) {
  for (int32_t i = heap->recordCount; i < at; ++i) Record(heap, i) = Record(heap, i + 1);
  Record(heap, at) = record;
  heap->recordCount -= 1;
  heap->limit -= sizeof(SNDMEMREC);
}

}  // namespace

void SNDMEMI_init(void* block, uint32_t size) {
  auto* heap = static_cast<SndHeap*>(block);
  const uintptr_t start = reinterpret_cast<uintptr_t>(block);
  heap->dataBase = reinterpret_cast<uint8_t*>((start + 24 + 15) & ~uintptr_t{15});
  heap->table = reinterpret_cast<SNDMEMREC*>(start + size - sizeof(SNDMEMREC));
  heap->size = size;
  heap->limit = static_cast<int32_t>(size) - 47;
  heap->lowWater = static_cast<int32_t>(size) - 15;
  heap->recordCount = 0;
  sndgs.heap = heap;
}

void* SNDMEMI_allocz(uint32_t bytes) {
  SndHeap* heap = Heap();
  if (heap == nullptr || bytes > kMostBytes) return nullptr;
  const uint32_t n = (bytes + kRoundTo - 1) & ~(kRoundTo - 1);
  // A gap is shortened to the limit first (the limit already leaves room for the new
  // block's record).
  auto fits = [&](uint32_t from, uint32_t to) {
    const int64_t top = std::min<int64_t>(to, heap->limit);
    return static_cast<int64_t>(from) + n <= top;
  };
  int32_t slot = 1;  // 1: none found
  uint32_t offset = 0;
  if (heap->recordCount == 0) {
    if (!fits(0, static_cast<uint32_t>(std::max(heap->limit, 0)))) return nullptr;
    slot = 0;
  } else {
    // Gaps in ascending address order: below record 0, then between neighbours.
    uint32_t gapStart = 0;
    for (int32_t i = 0; i > heap->recordCount; --i) {
      if (fits(gapStart, Record(heap, i).offset)) {
        slot = i;
        offset = gapStart;
        break;
      }
      gapStart = EndOf(Record(heap, i));
    }
    if (slot == 1) {
      // Above the highest record.
      if (!fits(gapStart, static_cast<uint32_t>(std::max(heap->limit, 0)))) return nullptr;
      slot = heap->recordCount;
      offset = gapStart;
    }
  }
  InsertRecord(heap, slot, SNDMEMREC{offset, n});
  heap->lowWater = std::min(heap->lowWater, heap->limit - static_cast<int32_t>(offset + n));
  return heap->dataBase + offset;
}

void SNDMEMI_free(void* address) {
  SndHeap* heap = Heap();
  if (heap == nullptr || address == nullptr) return;
  const uint8_t* p = static_cast<uint8_t*>(address);
  if (p < heap->dataBase) return;
  const uint32_t offset = static_cast<uint32_t>(p - heap->dataBase);
  for (int32_t i = 0; i > heap->recordCount; --i) {
    if (Record(heap, i).offset != offset) continue;
    for (int32_t j = i; j > heap->recordCount + 1; --j) Record(heap, j) = Record(heap, j - 1);
    heap->recordCount += 1;
    heap->limit += sizeof(SNDMEMREC);
    return;
  }
}

int SNDMEM_gethighwater() {
  SndHeap* heap = Heap();
  if (heap == nullptr || heap->size == 0) return 0;
  return static_cast<int>((static_cast<int64_t>(heap->size) - heap->lowWater) * 100 / heap->size);
}

int SNDMEMI_restore() {
  const int highWater = SNDMEM_gethighwater();
  sndgs.heap = nullptr;
  return highWater;
}

void SNDMEMI_constrain(uint32_t* offset, uint32_t* length) {
  SndHeap* heap = Heap();
  if (heap == nullptr) return;
  const int64_t limit = std::max(heap->limit, 0);
  if (static_cast<int64_t>(*offset) + *length > limit) {
    *length = *offset >= limit ? 0 : static_cast<uint32_t>(limit - *offset);
  }
}
