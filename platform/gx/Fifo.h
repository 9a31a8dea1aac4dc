#pragma once
// The FIFO between the CPU and the command processor: a ring in console memory that
// the CPU fills through the write-gather pipe and the command processor drains up to
// the published write pointer (GXFlush publishes it, and the CPU does every few
// kilobytes of a long stream and when the ring is full). The write-gather pipe can instead be pointed
// at a caller's buffer (GXRedirectWriteGatherPipe, used for data stuffing) or at a
// display list being built (GXBeginDisplayList).
//
// Threads: the write side belongs to the thread that draws (the game's main thread).
// The published write pointer, the read pointer and the breakpoint are shared with
// the command processor's thread under the interrupt lock (OSDisableInterrupts).
// Positions are counted in bytes since GXInit (64-bit), so that a full ring and an
// empty one differ; the ring offset is the position modulo the ring size.

#include <cstdint>

#include "platform/os/OSThread.h"

namespace kestrel::gx {

struct FifoRing {
  uint8_t* base = nullptr;
  uint32_t size = 0;
  uint64_t written = 0;    // CPU thread only
  uint32_t writeOffset = 0;  // written % size, CPU thread only
  // Under the interrupt lock:
  uint64_t published = 0;  // what the CPU handed to the GPU
  uint64_t read = 0;       // what the command processor has taken
  OSThreadQueue spaceQueue{};  // the CPU waits here while the ring is full
  uint64_t fullWaits = 0;      // how often the CPU had to wait (tests read it)
};

FifoRing& Ring();

// Starts the ring over [base, base + size). Only with the command processor idle.
void FifoReset(uint8_t* base, uint32_t size);

// Writes bytes through the write-gather pipe (ring, redirected buffer or display
// list). On the ring, waits while it is full.
void FifoWrite(const void* bytes, uint32_t count);
// Publishes everything written so far to the command processor.
void FifoFlush();

// Host address of the next byte the CPU writes into the ring, and of the next byte
// the command processor reads.
uint8_t* FifoWritePointer();
uint8_t* FifoReadPointer();

// Host position of a ring offset for the breakpoint: the first position at or after
// `from` whose ring address is `address`. ~0 when `address` is outside the ring.
uint64_t FifoPositionOf(const void* address, uint64_t from);

}  // namespace kestrel::gx
