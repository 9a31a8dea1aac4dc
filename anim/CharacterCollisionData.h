#pragma once
// The character collision block loaded with a character: a 4-byte header whose third
// byte is the number of boxes, then 76 bytes per box, all big-endian, then the joint
// names the boxes refer to. Sizes, axes and position are in the joint's frame. A box
// names its joint by the offset of a zero-terminated name from the block's start,
// resolved through GetJointName once Load has checked the block.

#include <cstdint>

#include "core/BigEndian.h"

namespace ORVO::Character {

struct CollisionBox {
  kestrel::be_f32 sizes[3];  // full sizes along the box's own x, y, z
  kestrel::be_f32 right[3];
  kestrel::be_f32 front[3];
  kestrel::be_f32 up[3];
  kestrel::be_f32 position[3];
  kestrel::be_u32 unused[2];
  kestrel::be_u32 jointName;  // offset of the joint's name from the block's start
  kestrel::be_u32 unused2;
};
static_assert(sizeof(CollisionBox) == 76);

// The block's header; the boxes follow it.
struct CollisionData {
  uint8_t header[4];  // header[2]: the number of boxes

  // The block of `size` bytes when its boxes and every joint name lie whole inside it;
  // otherwise null, with a message naming `name` and what is wrong.
  static const CollisionData* Load(const void* block, uint32_t size, const char* name);

  int GetNumBoxes() const { return header[2]; }
  const CollisionBox& GetBox(int index) const { return reinterpret_cast<const CollisionBox*>(this + 1)[index]; }
  const char* GetJointName(int index) const {
    return reinterpret_cast<const char*>(this) + static_cast<uint32_t>(GetBox(index).jointName);
  }
};
static_assert(sizeof(CollisionData) == 4);

}  // namespace ORVO::Character
