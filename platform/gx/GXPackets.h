#pragma once
// Writers of Kestrel's register-load packets (Packets.h), shared by the GX calls.
// Calling thread: the one making GX calls.

#include <cstdint>
#include <cstring>

#include "platform/gx/GX.h"
#include "platform/gx/Packets.h"

namespace kestrel::gx {

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline uint32_t PackColor(GXColor c) {
  return static_cast<uint32_t>(c.r) << 24 | static_cast<uint32_t>(c.g) << 16 |
         static_cast<uint32_t>(c.b) << 8 | c.a;
}

inline void WriteCP(uint8_t reg, uint32_t value) {
  GXWriteU8(kOpLoadCP);
  GXWriteU8(reg);
  GXWriteU32(value);
}

inline void WriteBP(uint16_t reg, uint32_t value) {
  GXWriteU8(kOpLoadBP);
  GXWriteU16(reg);
  GXWriteU32(value);
}

// One XF load of `count` (1-65536) words.
inline void WriteXF(uint16_t address, const uint32_t* words, uint32_t count) {
  GXWriteU8(kOpLoadXF);
  GXWriteU16(static_cast<uint16_t>(count - 1));
  GXWriteU16(address);
  for (uint32_t i = 0; i < count; ++i) GXWriteU32(words[i]);
}

inline void WriteXF(uint16_t address, uint32_t value) { WriteXF(address, &value, 1); }

}  // namespace kestrel::gx
