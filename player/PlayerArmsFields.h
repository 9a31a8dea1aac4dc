#pragma once
// The field ids of the "PlayerArmsType" and "PlayerLegsType" records of the level
// resource stream (the two share one format); the level writer in tools/ writes them
// under these ids. Header only.

#include <cstdint>

namespace PlayerArmsField {
constexpr uint32_t kSkeleton = 0xDDD8A92A;    // asset: skeleton data image
constexpr uint32_t kMesh = 0x1AAA4372;        // asset: static-mesh image whose model is skinned
constexpr uint32_t kTexture = 0x82660D72;     // asset: a shape file bound to the mesh (at most 32)
constexpr uint32_t kAnimFolder = 0x795A6533;  // text: the state file the legs play (at most 31 characters)
constexpr uint32_t kValue = 0xB752F473;       // int: kept, read by nothing
}  // namespace PlayerArmsField
