#pragma once
// Field ids of an "AnimObjectType" record in the level resource stream (CRC-32 of the
// field names) that name its assets. Header only: the level writer in tools/ shares it.

#include <cstdint>

namespace AnimObjectTypeField {
constexpr uint32_t kCollision = 0xFBF4F7C7;  // character collision data (the hit boxes)
constexpr uint32_t kSkeleton = 0x24AECB7C;   // skeleton data
constexpr uint32_t kMainMesh = 0xC0800CA4;   // the body's static mesh, level of detail 0
}  // namespace AnimObjectTypeField
