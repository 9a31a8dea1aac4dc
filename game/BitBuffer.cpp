/*
 * Packs integers of chosen bit widths into a fixed-size byte buffer and unpacks them, with a
 * separate static cursor for each direction. A cursor is a byte index and a count of bits left in
 * that byte, so the next bit sits at position 8 minus the count. Both sides check the remaining
 * room before moving, so a value is transferred whole or not at all.
 */
#include "game/BitBuffer.h"

#include <cstring>

#include "core/Print.h"

uint8_t* BitBuffer::s_saveBuffer = nullptr;
int32_t BitBuffer::s_saveByte = 0;
int32_t BitBuffer::s_saveBitsLeft = 8;
bool BitBuffer::s_saveOverflowed = false;

const uint8_t* BitBuffer::s_loadBuffer = nullptr;
int32_t BitBuffer::s_loadByte = 0;
int32_t BitBuffer::s_loadBitsLeft = 8;
bool BitBuffer::s_loadOverran = false;

namespace {

// Bits from the cursor to the end of the buffer.
int32_t BitsRemaining(int32_t byteIndex, int32_t bitsLeftInByte) {
  if (byteIndex >= BitBuffer::kBufferBytes) return 0;
  // With 3 bits left in byte 2 this gives 3 + 8 * 34813 = 278507.
  return bitsLeftInByte + 8 * (BitBuffer::kBufferBytes - 1 - byteIndex);
}

}  // namespace

void BitBuffer::SaveBegin(uint8_t* buffer) {
  s_saveBuffer = buffer;
  if (buffer) std::memset(buffer, 0, kBufferBytes);
  s_saveByte = 0;
  s_saveBitsLeft = 8;
  s_saveOverflowed = false;
}

void BitBuffer::Save(uint32_t value, int32_t width) {
  if (!s_saveBuffer || width <= 0) return;
  if (s_saveOverflowed || BitsRemaining(s_saveByte, s_saveBitsLeft) < width) {
    if (!s_saveOverflowed) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "BitBuffer: stream full at %d bytes: a %d-bit value and every value after "
                   "it are dropped\n",
                   Used(), width);
    }
    s_saveOverflowed = true;
    return;
  }
  for (int32_t i = 0; i < width; ++i) {
    // The buffer was zero-filled by SaveBegin, so only 1 bits are stored.
    if (value & 1u) s_saveBuffer[s_saveByte] |= static_cast<uint8_t>(1u << (8 - s_saveBitsLeft));
    // Shifting one bit per step lets widths above 32 run on with zeros; a single shift by 32 or
    // more would be undefined.
    value >>= 1;
    if (--s_saveBitsLeft == 0) {
      ++s_saveByte;
      s_saveBitsLeft = 8;
    }
  }
}

void BitBuffer::SaveEnd() { s_saveBuffer = nullptr; }

int32_t BitBuffer::Used() { return s_saveByte + (s_saveBitsLeft < 8 ? 1 : 0); }

bool BitBuffer::SaveOverflowed() { return s_saveOverflowed; }

void BitBuffer::LoadBegin(const uint8_t* buffer) {
  s_loadBuffer = buffer;
  s_loadByte = 0;
  s_loadBitsLeft = 8;
  s_loadOverran = false;
}

int32_t BitBuffer::Load(int32_t width) {
  if (!s_loadBuffer || width <= 0) return 0;
  if (BitsRemaining(s_loadByte, s_loadBitsLeft) < width) {
    s_loadOverran = true;
    return 0;
  }
  uint32_t result = 0;
  for (int32_t i = 0; i < width; ++i) {
    const uint32_t bit = (s_loadBuffer[s_loadByte] >> (8 - s_loadBitsLeft)) & 1u;
    if (i < 32) result |= bit << i;
    if (--s_loadBitsLeft == 0) {
      ++s_loadByte;
      s_loadBitsLeft = 8;
    }
  }
  // Width 4 holding 1101 reads as 13; bit 3 is set, so the upper 28 bits are filled and the result
  // is -3. Width 1 is left out so that a set flag reads as 1, not -1.
  if (width >= 2 && width <= 31 && (result & (1u << (width - 1)))) result |= ~0u << width;
  return static_cast<int32_t>(result);
}

void BitBuffer::LoadEnd() { s_loadBuffer = nullptr; }

bool BitBuffer::LoadOverran() { return s_loadOverran; }
