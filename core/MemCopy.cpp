/*
 * Copies and fills raw memory by byte count. The copies hand over to memmove except where an
 * overlap needs the repeating forward copy, and the clear is a fill with zero.
 */
#include "core/MemCopy.h"

#include <cstring>

#include "platform/arena/ByteSwap.h"

using kestrel::StoreBE16;
using kestrel::StoreBE32;

void MEM_copy(void* destination, const void* source, uint32_t count) {
  if (count == 0 || destination == source) return;
  auto* to = static_cast<uint8_t*>(destination);
  const auto* from = static_cast<const uint8_t*>(source);
  // With to one byte above from and a count of 4, "abcde" becomes "aaaaa".
  if (to > from && to < from + count) {
    // A forward copy into an overlapping range above the source repeats the
    // source's start, as it always did.
    for (uint32_t i = 0; i < count; ++i) to[i] = from[i];
    return;
  }
  std::memmove(to, from, count);
}

void MEM_move(void* destination, const void* source, uint32_t count) {
  if (count == 0 || destination == source) return;
  std::memmove(destination, source, count);
}

// Eight bytes from address 0x1001 are stored as one byte, a halfword at 0x1002, a word at 0x1004
// and a last byte at 0x1008.
void MEM_fill(void* destination, uint32_t value, uint32_t count) {
  auto* p = static_cast<uint8_t*>(destination);
  uint8_t* const end = p + count;
  if (p < end && (reinterpret_cast<uintptr_t>(p) & 1)) *p++ = static_cast<uint8_t>(value);
  if (end - p >= 2 && (reinterpret_cast<uintptr_t>(p) & 2)) {
    StoreBE16(p, static_cast<uint16_t>(value));
    p += 2;
  }
  for (; end - p >= 4; p += 4) StoreBE32(p, value);
  if (end - p >= 2) {
    StoreBE16(p, static_cast<uint16_t>(value));
    p += 2;
  }
  if (p < end) *p = static_cast<uint8_t>(value);
}

void MEM_clear(void* destination, uint32_t count) { MEM_fill(destination, 0, count); }
