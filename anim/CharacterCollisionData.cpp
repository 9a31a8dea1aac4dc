/*
 * Checks a loaded collision block once, from header to boxes to joint names, so that the accessors
 * can index it without bounds checks of their own.
 */
#include "anim/CharacterCollisionData.h"

#include <cstring>

#include "core/Print.h"

namespace ORVO::Character {

const CollisionData* CollisionData::Load(const void* block, uint32_t size, const char* name) {
  if (block == nullptr) return nullptr;
  if (size < sizeof(CollisionData)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: a character collision block of %u bytes has no header\n", name, size);
    return nullptr;
  }
  const auto* data = static_cast<const CollisionData*>(block);
  // Two boxes end at 4 + 2 * 76 = 156, the lowest offset a joint name may then have.
  const uint64_t boxesEnd = sizeof(CollisionData) + static_cast<uint64_t>(data->GetNumBoxes()) * sizeof(CollisionBox);
  if (boxesEnd > size) {
    PRINT_string(PRINT_CHANNEL_ALERT, "%s: a character collision block of %u bytes cannot hold %d boxes\n", name, size,
                 data->GetNumBoxes());
    return nullptr;
  }
  const auto* bytes = static_cast<const char*>(block);
  for (int i = 0; i < data->GetNumBoxes(); ++i) {
    const uint32_t offset = data->GetBox(i).jointName;
    // The range tests come first: with offset below size, size - offset cannot wrap, and memchr
    // looks for the terminator only inside the block.
    if (offset < boxesEnd || offset >= size || std::memchr(bytes + offset, 0, size - offset) == nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "%s: the joint name of box %d (offset %u) does not lie whole after the boxes of the block\n", name,
                   i, offset);
      return nullptr;
    }
  }
  return data;
}

}  // namespace ORVO::Character
