#pragma once
// The asynchronous bank loader: loads a bank's resident header (SndBank.h) from disc
// without blocking. The main-thread service opens the file and reads the first chunk,
// asks the caller for memory of the bank's size, and the engine thread's 100 Hz client
// then moves the rest in through up to four overlapping reads of at most 0x6000 bytes,
// and registers the bank. One load runs at a time; the caller polls SNDBANK_asyncdone
// each frame.
//
// The loader allocates nothing: its record and four 64-byte-aligned chunk buffers lie
// in the caller's work block. A file that cannot be opened, a read that fails and an
// image the bank check refuses end the load with a message naming the file; the
// reserved registry entry is freed again.

#include <cstdint>

// Given the bank's resident size, returns memory for it (console memory) or null.
using SndBankMemoryFn = void* (*)(uint32_t bytes);

inline constexpr uint32_t kSndBankAsyncWorkOverhead = 436;
inline constexpr uint32_t kSndBankAsyncMostChunk = 0x6000;
inline constexpr int kSndBankAsyncSlots = 4;

// The chunk size a work block of `workSize` bytes gives: (workSize - 436) / 4, at most
// 0x6000, rounded down to 64.
uint32_t SNDBANKI_asyncchunksize(uint32_t workSize);
// Starts a load: the reserved bank handle (>= 0), or the final code when the load has
// already ended during the call; -9 when no registry entry is free, -18 while another
// load runs, -8 for a work block too small for 64-byte chunks.
int SNDBANK_asyncload(const char* file, int32_t offset, void* work, uint32_t workSize, SndBankMemoryFn memory);
// 0 while loading, 1 when the last load finished, else its negative result (-19 the
// file could not be opened or read, -6 the memory callback gave null, -8 the image
// was refused).
int SNDBANK_asyncdone();
void SNDBANK_asyncpriority(int priority);
