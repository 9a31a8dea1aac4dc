#pragma once
// Character collision-volume images: an animated character's hit boxes, each on one
// joint, as an in-place serialised image (core/Serialize.h; big-endian, the joint-name
// texts' offsets from the image start until restored):
//   0 two bytes not read, 2 u8 n (the box count), 3 a byte not read, 4 n records of
//   76 bytes: 3 f32 full sizes along the box's own x, y, z; 12 f32 of placement in the
//   joint's frame (its right, front and up axes and its position); 2 u32 not read;
//   the joint's name (Serialize::string at 68: offset and length).
// Loading restores the records' joint-name texts and nothing else; the first
// 80 + 76 (n - 1) bytes are the image's own region, so the texts follow the records.
// An image is restored once however many objects name it (a process-wide set of
// loaded addresses, forgotten by UnloadAll when the animated-object factory shuts
// down; the images belong to the level's resources). A bad image is refused with a
// message naming it. Main thread only.

#include <cstdint>

#include "core/BigEndian.h"
#include "core/Serialize.h"

namespace ORVO::Character {

struct CollisionBox {
  kestrel::be_f32 sizes[3];
  kestrel::be_f32 right[3];
  kestrel::be_f32 front[3];
  kestrel::be_f32 up[3];
  kestrel::be_f32 position[3];
  kestrel::be_u32 unused[2];
  Serialize::string jointName;
};
static_assert(sizeof(CollisionBox) == 76);

struct CollisionData {
  uint8_t header[4];  // header[2]: the number of boxes

  static constexpr uint32_t OwnRegion(uint32_t boxes) { return 4 + 76 * boxes; }

  // The image of `size` bytes (console memory), restored the first time its address
  // is seen; null when it is refused.
  static const CollisionData* Load(void* image, uint32_t size, const char* name);
  // Forgets every loaded address; the images are not touched.
  static void UnloadAll();

  int GetNumBoxes() const { return header[2]; }
  const CollisionBox& GetBox(int index) const { return reinterpret_cast<const CollisionBox*>(this + 1)[index]; }
  // The box's joint name; null for a box that names none.
  const char* GetJointName(int index) const { return GetBox(index).jointName.c_str(); }
};
static_assert(sizeof(CollisionData) == 4);

}  // namespace ORVO::Character
