#pragma once
// A packed bit array as model files hold it beside their texture lists, read in
// place: a big-endian 16-bit bit count, then the bits eight to a byte, bit i in byte
// 2 + i / 8 at bit position i % 8 (least significant first). The image takes
// 2 + (count + 7) / 8 bytes, unrounded; what follows in a model file starts at the
// next multiple of 4.

#include <cstddef>
#include <cstdint>

#include "core/BigEndian.h"

namespace ZQGLInternal {

class BitField {
 public:
  // The bit field at the start of bytes, or null when fewer than its image size are
  // available (the count itself needs two). Readers of model data go through this.
  static const BitField* FromBytes(const void* bytes, size_t available);

  uint16_t GetCount() const { return mCount; }
  // 0 or 1; 0 for an index outside [0, count), whose byte the image does not hold.
  int GetBit(int index) const;
  int GetMemoryImageSize() const { return 2 + (GetCount() + 7) / 8; }

 private:
  BitField() = default;  // only ever a view of model data

  const uint8_t* Bits() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(mCount); }

  kestrel::be_u16 mCount;
  // The bit bytes follow in the image.
};

static_assert(sizeof(BitField) == 2 && alignof(BitField) == 1);

}  // namespace ZQGLInternal
