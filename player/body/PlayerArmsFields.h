#pragma once
// The field ids of the "PlayerArmsType" and "PlayerLegsType" records of the level
// resource stream (the two share one format); the level writer in tools/ writes them
// under these ids. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace PlayerArmsField {
constexpr uint32_t kSkeleton = ResourceField::LowerCase::kSkeleton;  // asset: skeleton data image
constexpr uint32_t kMesh = 0x1AAA4372;        // asset: static-mesh image whose model is skinned
constexpr uint32_t kTexture = ResourceField::LowerCase::kTexture;  // asset: a shape file bound to the mesh (at most 32)
constexpr uint32_t kAnimFolder = NameCrc("AnimFolder");  // text: the state file the legs play (at most 31 characters)
constexpr uint32_t kValue = 0xB752F473;       // int: kept, read by nothing
}  // namespace PlayerArmsField
