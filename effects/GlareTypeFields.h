#pragma once
// The field ids of a "GlareType" record in the level resource stream. Header only:
// the level writer in tools/ shares it.

#include <cstdint>

#include "core/ResourceFields.h"

namespace GlareTypeField {
constexpr uint32_t kImageAsset = ResourceField::kTextureAsset;  // CRC of the shape file: flare above, occluder below
constexpr uint32_t kSize = ResourceField::kRadius;  // float, world units
constexpr uint32_t kFadeStart = 0xEF5BE371;      // float, world units
constexpr uint32_t kFadeEnd = 0xF0BB7D16;        // float, world units
constexpr uint32_t kInnerAngle = 0x023001B2;     // float, degrees
constexpr uint32_t kOuterAngle = 0x47AC0671;     // float, degrees
}  // namespace GlareTypeField
