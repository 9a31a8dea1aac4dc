#pragma once
// The data fields of the film grain (CRC-32 of the field names): the image, a shape
// file in the record shared by all levels whose first image is the grain, and the
// overlay's strength and scale in the level's data record. Header only: the level data
// tables and the level writer in tools/ share it.

#include <cstdint>

#include "core/NameCrc.h"

namespace GrainField {
constexpr uint32_t kImage = NameCrc("GrainImage");
// The overlay's alpha, 0 to 255 (0 or less: no grain).
constexpr uint32_t kIntensity = NameCrc("GrainIntensity");
// Screen pixels per grain texel.
constexpr uint32_t kSize = NameCrc("GrainSize");
}  // namespace GrainField
