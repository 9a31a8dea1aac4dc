#pragma once
// Where a level keeps its property data: the level data record's field that names the
// level's separate path-finding block and its size. The block is a resource of the
// level stream of the type below, kept in the asset table under its resource id; the
// field's value is that id. Shared by the level data record, its loader
// (scriptobjects/LevelPropertyData.h) and the level writer in tools/. Header only.

#include <cstdint>

namespace LevelPropertyDataField {
constexpr uint32_t kPathFindingBlock = 0xC734EF5B;
constexpr const char* kPathFindingBlockType = "FileTypeNpcAstar";
}  // namespace LevelPropertyDataField
