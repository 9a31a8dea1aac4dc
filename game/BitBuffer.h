#pragma once
// The checkpoint bit stream: values packed one after another with no alignment,
// tags or lengths, each value's lowest bits first, and inside each byte from bit 0
// (value 1) up to bit 7 (value 128). A reader must ask for the same sequence of
// widths the writer used: the order and widths of the calls are the format.
//
// All state is static: one writer and one reader at a time for the whole program,
// main thread only. The buffer (34,816 bytes) belongs to the caller; it is the
// checkpoint bit buffer of the core settings block.
//
// A write that does not fit is dropped. Unlike a plain drop, the writer then stays
// full: every later write is dropped too, even one small enough to fit, so that an
// overflowing stream is cut at one point and the bits that were stored are a true
// prefix of what the caller described. SaveOverflowed() tells the caller that the
// stream is incomplete; the first drop is also printed on the alert channel.

#include <cstdint>

class BitBuffer {
 public:
  static constexpr int32_t kBufferBytes = 0x8800;            // 34,816
  static constexpr int32_t kBufferBits = kBufferBytes * 8;   // 278,528

  // Remembers the buffer, fills all 34,816 bytes with zero and writes from bit 0
  // of byte 0. Clears the overflow flag.
  static void SaveBegin(uint8_t* buffer);
  // Writes the width lowest bits of value, lowest first. Widths above 32 write
  // zero bits above bit 31; a width of 0 or less writes nothing. Without a buffer
  // (outside SaveBegin/SaveEnd) nothing is written.
  static void Save(uint32_t value, int32_t width);
  // Forgets the buffer. The overflow flag stays readable until the next SaveBegin.
  static void SaveEnd();
  // Bytes written so far: the write byte index, plus 1 when the current byte holds
  // at least one bit.
  static int32_t Used();
  // True when a write since SaveBegin was dropped for want of room.
  static bool SaveOverflowed();

  // Remembers the buffer and reads from bit 0 of byte 0. Clears the overrun flag.
  static void LoadBegin(const uint8_t* buffer);
  // Reads width bits, lowest first. Widths 2 to 31 come back sign-extended from
  // bit width - 1; widths 1 and 32 as read (bits past 31 are consumed and
  // discarded). Fewer than width bits left before the end of the buffer: returns 0
  // and consumes nothing. Without a buffer: 0.
  static int32_t Load(int32_t width);
  // Forgets the buffer. The overrun flag stays readable until the next LoadBegin.
  static void LoadEnd();
  // True when a read since LoadBegin asked for more bits than the buffer had left.
  static bool LoadOverran();

 private:
  static uint8_t* s_saveBuffer;
  static int32_t s_saveByte;      // index of the byte being written
  static int32_t s_saveBitsLeft;  // free bits in it, 8 down to 1
  static bool s_saveOverflowed;

  static const uint8_t* s_loadBuffer;
  static int32_t s_loadByte;      // index of the byte being read
  static int32_t s_loadBitsLeft;  // unread bits in it, 8 down to 1
  static bool s_loadOverran;
};
