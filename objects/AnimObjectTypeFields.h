#pragma once
// The field ids of an "AnimObjectType" (or "LightAnimObjectType") record in the level
// resource stream that the level writer in tools/ also writes. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace AnimObjectTypeField {
constexpr uint32_t kCollision = NameCrc("CollisionData");
constexpr uint32_t kAlwaysVisible = NameCrc("AlwaysVisible");
constexpr uint32_t kScale = 0xBB3D059B;
constexpr uint32_t kSkeleton = ResourceField::kSkeleton;
// A soldier's AI voice: the CRC-32 of the voice's name (objects/AIVoiceCalls.h).
constexpr uint32_t kVoice = 0x22BE35B1;
// The mesh of each group (0 the main body, 1 to 4 soldier variants) at each level of
// detail (0 full to 2).
constexpr uint32_t kMesh[5][3] = {
    {0xC0800CA4, 0x59895D1E, 0x2E8E6D88}, {0x73BED223, 0xEAB78399, 0x9DB0B30F},
    {0x083A76E1, 0x9133275B, 0xE63417CD}, {0x31B74A24, 0xA8BE1B9E, 0xDFB92B08},
    {0x26CC5E67, 0xBFC50FDD, 0xC8C23F4B},
};
// The shape-file binding of each kind: 0 and 1 bind the main body's meshes, 2 to 5
// those of the variant groups 1 to 4.
constexpr uint32_t kShapeBinding[6] = {0xA768FFBC, 0xD6E09A2E, 0xFFCC5644, 0xCA433A8E, 0x44CC3D6D, 0x88663DF3};
}  // namespace AnimObjectTypeField
