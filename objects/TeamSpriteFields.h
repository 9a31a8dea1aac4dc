#pragma once
// The fields of the level data record ("LevelSpecificDataType") naming the shape files
// of the two sides' team sprites. Header only: the level data table and the level
// writer in tools/ share it.

#include <cstdint>

namespace TeamSpriteField {
constexpr uint32_t kAllied = 0x61A6DC07;
constexpr uint32_t kAxis = 0x2AF91E22;
}  // namespace TeamSpriteField
