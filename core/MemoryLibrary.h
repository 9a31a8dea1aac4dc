#pragma once
// The memory library: heaps ("memory classes") laid over address ranges of the
// console arena, each with its own address-ordered free list, alignment rules and
// mutex. Blocks can be aligned at an offset inside them and taken from either end of
// a heap. The allocator front end (VOP.h) sits on top; a few subsystems call the
// library directly.
//
// A heap must lie in the console arena: its headers link blocks by 32-bit console
// addresses.

#include <cstdint>

#include "core/Mutex.h"

inline constexpr int kMemClassCount = 64;

// Flag bits of an allocation request.
enum : uint32_t {
  MEMFLAG_CLASS_MASK = 0x3F,    // the heap's class id
  MEMFLAG_LOW_END = 0x80,       // front end only: keep a large block at the low end
  MEMFLAG_HIGH_END = 0x100,     // take the block from the high end
  MEMFLAG_LARGEST = 0x200,      // take the largest free block
  MEMFLAG_CLASS_ALIGN = 0x400,  // with no alignment given, use the class alignment
};

// Block tags and the flag bits of block headers.
enum : uint16_t {
  MEMTAG_FREE = 0x4246,
  MEMTAG_USED = 0x424D,
  MEMTAG_TAKEN = 0x424F,  // just taken off the free list
  MEMTAG_GUARD = 0x4253,  // guard block or free-list sentinel
  MEMBLOCK_FREE = 0x4000,
  MEMBLOCK_GUARD = 0x8000,
};

// The 16 bytes before every block's data. All blocks of a heap (used, free, guard)
// form one chain in address order. Host byte order; links are console addresses.
struct MemBlockHeader {
  uint16_t tag;
  uint16_t flags;    // in use: the low 16 bits of the request's flags
  uint32_t size;     // in use: the size requested; free: the span
  uint32_t next;     // next block in address order; 0 after the high guard
  uint32_t previous; // previous block in address order; 0 before the low guard
};
static_assert(sizeof(MemBlockHeader) == 16);

// A free block keeps its free-list links in the first 8 bytes of its data.
struct MemFreeBlock {
  MemBlockHeader header;
  uint32_t nextFree;      // toward higher addresses
  uint32_t previousFree;
};
static_assert(sizeof(MemFreeBlock) == 24);

// The class record, stored as the data of the heap's low guard block. Its size is
// part of the heap's placement arithmetic.
struct MemClassRecord {
  char name[8];
  uint32_t lowGuard;
  uint32_t highGuard;
  MemFreeBlock sentinel;  // the free list is circular, doubly linked, address-ordered
  uint32_t alignment;
  uint32_t classAlignment;
  uint32_t tailSize;
  uint32_t classFlags;  // the class id
  uint8_t hasMutex;
  uint8_t padding[3];
  uint32_t mutex;  // console address of the class's MUTEX
  uint8_t reserved[28];
};
static_assert(sizeof(MemClassRecord) == 92);

// What the tracking callbacks are told about a block.
struct MemBlockInfo_t {
  const char* label;
  MemBlockHeader* header;
  int32_t span;
  int32_t alignment;
  int32_t offset;
  uint32_t flags;
  void* data;
  int32_t size;
};

namespace Veskmem {
struct AllocFreeCallbacks {
  void (*beforeAlloc)(const MemBlockInfo_t*);
  void (*afterAlloc)(const MemBlockInfo_t*);
  void (*beforeFree)(const MemBlockInfo_t*);
  void (*afterFree)(const MemBlockInfo_t*);
};
// All null unless a tool installs them.
extern AllocFreeCallbacks gAllocFreeCallbacks;
}  // namespace Veskmem

// Called as (0, size, flags) when no block fits; returning 1 tries again.
extern int (*MEM_allocfailcallback)(int, int32_t size, uint32_t flags);
// The flags used when a caller passes 0.
extern uint32_t mb_default;

extern MemClassRecord* memclass[kMemClassCount];

void MEM_initadr(void* base, int32_t size);
// Lays a heap over base .. base + size and registers it under the id. Returns the
// span of its first free block, or 0 when the id, range or alignments are unusable.
int32_t MEMCLASS_create(int id, const char* name, void* base, int32_t size, int32_t alignment,
                        int32_t classAlignment, int32_t tailSize, int32_t option1,
                        int32_t option2, int withMutex);
// The lowest free id from 2 to 63; 64 when none is free.
int MEMCLASS_getfree();
int MEMCLASS_remove(int id);
void MEMCLASS_purge(int id);

void* MEM_allocaligna(const char* label, int32_t size, int32_t alignment, int32_t offset,
                      uint32_t flags, int unused);
void* MEM_allocalign(const char* label, int32_t size, int32_t alignment, int32_t offset,
                     uint32_t flags);
void* MEM_allocz(const char* label, int32_t size, uint32_t flags);
int MEM_free(void* data);
int32_t MEM_size(const void* data);
const char* MEM_name(const void* data);
int32_t MEM_tailsize(const char* label, uint32_t flags);
int32_t MEM_largestunused(int id);
int32_t MEM_totalunused(int id);
void MEM_restore();
