#pragma once
// The engine heap: every dynamic block of the sound engine comes from one block the
// game hands over at start. First fit, blocks rounded to 16 bytes; the allocation
// records live at the top of the block and grow downward, in ascending offset order
// (record 0 the lowest block). Not locked: callers hold the engine lock or run on the
// engine thread.

#include <cstdint>

// One allocation: offset from the data base and size, both rounded to 16.
struct SNDMEMREC {
  uint32_t offset;
  uint32_t size;
};

// Written into the first bytes of the heap block.
struct SndHeap {
  uint8_t* dataBase;    // first 16-byte-aligned address at or after block + 24
  SNDMEMREC* table;     // record 0: the last 8 bytes of the block
  uint32_t size;
  int32_t limit;        // usable bytes above the data base
  int32_t lowWater;     // the smallest free space seen
  int32_t recordCount;  // 0, -1, -2, ...
};

// Builds the heap record at the block's start (the block is zeroed by the caller).
void SNDMEMI_init(void* block, uint32_t size);
// A block of at least `bytes`, or null. Not cleared here.
void* SNDMEMI_allocz(uint32_t bytes);
// An address that starts no block is ignored.
void SNDMEMI_free(void* address);
// Releases the heap as a whole; returns the high-water percentage.
int SNDMEMI_restore();
int SNDMEM_gethighwater();
// Shortens the length so that offset + length does not pass the limit.
void SNDMEMI_constrain(uint32_t* offset, uint32_t* length);
