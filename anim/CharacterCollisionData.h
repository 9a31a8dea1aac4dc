#pragma once
// The character collision block loaded with a character: a 4-byte header whose third
// byte is the number of boxes, then 76 bytes per box, all big-endian. Sizes, axes and
// position are in the joint's frame.

#include <cstdint>

#include "core/BigEndian.h"
#include "platform/arena/ConsoleAddress.h"

namespace ORVO::Character {

struct CollisionBox {
  kestrel::be_f32 sizes[3];  // full sizes along the box's own x, y, z
  kestrel::be_f32 right[3];
  kestrel::be_f32 front[3];
  kestrel::be_f32 up[3];
  kestrel::be_f32 position[3];
  kestrel::be_u32 unused[2];
  kestrel::ConsolePtr<const char> jointName;
  kestrel::be_u32 unused2;
};
static_assert(sizeof(CollisionBox) == 76);

// The block's header; the boxes follow it.
struct CollisionData {
  uint8_t header[4];  // header[2]: the number of boxes

  int GetNumBoxes() const { return header[2]; }
  const CollisionBox& GetBox(int index) const { return reinterpret_cast<const CollisionBox*>(this + 1)[index]; }
};
static_assert(sizeof(CollisionData) == 4);

}  // namespace ORVO::Character
