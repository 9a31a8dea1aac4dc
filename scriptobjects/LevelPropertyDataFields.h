#pragma once
// Where a level keeps its property data: the level data record's fields that name the
// level's property-data block (the BPD), its proximity volume tree (the PBSP) and its
// separate path-finding block, each with its size. Each block is a resource of the
// level stream of the type below, kept in the asset table under its resource id; the
// field's value is that id. Shared by the level data record, its loader
// (scriptobjects/LevelPropertyData.h) and the level writer in tools/. Header only.

#include <cstdint>

namespace LevelPropertyDataField {
constexpr uint32_t kPropertyBlock = 0xB21ACA4F;
constexpr uint32_t kProximityTree = 0x84045AC1;
constexpr uint32_t kPathFindingBlock = 0xC734EF5B;
constexpr const char* kPropertyBlockType = "FileTypeBPD";
constexpr const char* kProximityTreeType = "FileTypeBPD";
constexpr const char* kPathFindingBlockType = "FileTypeNpcAstar";
}  // namespace LevelPropertyDataField
