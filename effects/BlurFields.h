#pragma once
// The data field of the radial blur: the level data record's first field, a shape file
// whose first image is the mask the blur's passes are multiplied by. Header only: the
// level data table and the level writer in tools/ share it.

#include <cstdint>

namespace BlurField {
constexpr uint32_t kMask = 0x6468A0A7;
}  // namespace BlurField
