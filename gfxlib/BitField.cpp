/*
 * Checks and reads packed bits in place, copying nothing.
 */
#include "gfxlib/BitField.h"

#include "platform/arena/ByteSwap.h"

namespace ZQGLInternal {

const BitField* BitField::FromBytes(const void* bytes, size_t available) {
  if (bytes == nullptr || available < 2) return nullptr;
  const size_t count = kestrel::LoadBE16(bytes);
  // Ten bits need 2 + 17 / 8 = 4 bytes, so 3 available bytes give null.
  if (available < 2 + (count + 7) / 8) return nullptr;
  return static_cast<const BitField*>(bytes);
}

int BitField::GetBit(int index) const {
  if (index < 0 || index >= GetCount()) return 0;
  return (Bits()[index / 8] >> (index % 8)) & 1;
}

}  // namespace ZQGLInternal
