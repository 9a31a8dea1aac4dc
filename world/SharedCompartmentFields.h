#pragma once
// The level data fields (asset and size) of the shared compartment: its image and its
// collision file. Header only: the level data table and the level writer in tools/
// share it.

#include <cstdint>

namespace SharedCompartmentField {
constexpr uint32_t kImage = 0x24812150;
constexpr uint32_t kCollision = 0x376E9DAA;
}  // namespace SharedCompartmentField
