// Arbitrary bytes as a level's property data and proximity tree: the first four bytes
// (little-endian) give the property block's length, the property block follows and the
// tree takes the rest. They are loaded as a level's first load does, handing the area
// network property data of version 13 carries to the path finder. The readers must
// refuse what does not hold together, the network's import what does not fit past the
// property data, and every accessor over what they accept must stay inside the blocks,
// with the records read again after the network's import has written its own. Each
// block is copied into console memory of exactly its size, so any read past it is
// reported.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ai/nav/PathfinderManager.h"
#include "core/VOP.h"
#include "game/Services.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyData.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PropBSPTree.h"
#include "scriptobjects/ScriptObjectSteps.h"

namespace {

using propertydata::FlexProp;
using propertydata::FlexPropDatabase;
using propertydata::PropBSPTree;

struct LevelBlock {
  void* data = nullptr;
  uint32_t size = 0;
};
LevelBlock g_property;
LevelBlock g_tree;

LevelBlock Copy(const uint8_t* data, size_t size) {
  LevelBlock block{size > 0 ? VOP_alloc("fuzz level block", static_cast<int32_t>(size), 0) : nullptr,
                   static_cast<uint32_t>(size)};
  if (block.data != nullptr) std::memcpy(block.data, data, size);
  return block;
}

void* LevelAsset(uint32_t field, uint32_t* size) {
  const LevelBlock* block = field == LevelPropertyDataField::kPropertyBlock  ? &g_property
                            : field == LevelPropertyDataField::kProximityTree ? &g_tree
                                                                              : nullptr;
  *size = block != nullptr && block->data != nullptr ? block->size : 0;
  return *size != 0 ? block->data : nullptr;
}

// Reads every field of every record through each accessor.
void ReadRecords() {
  FlexPropDatabase::Rewind();
  FlexProp property;
  uint32_t sum = 0;
  while (FlexPropDatabase::GetNextProperty(property)) {
    sum += static_cast<uint32_t>(std::strlen(property.GetName()) + std::strlen(property.GetTheClassName()));
    CMatrix matrix;
    property.GetMatrix(matrix);
    for (propertydata::FlexPropClass owner = property.GetClassInfo(); owner.IsValid(); owner = owner.GetParent()) {
      sum += static_cast<uint32_t>(std::strlen(owner.GetName()));
    }
    for (int32_t id : {0, 1, -1, 0x58f42855, static_cast<int32_t>(0xac016bc1)}) {
      sum += static_cast<uint32_t>(property.GetInt(id) + property.GetFieldOffset(id));
      if (const uint8_t* data = property.GetData(property.GetFieldOffset(id))) sum += data[0] + data[3];
      if (const char* text = property.GetString(id)) sum += static_cast<uint32_t>(std::strlen(text));
      const propertydata::FlexPropList list = property.GetList(id);
      for (uint32_t i = 0; i < list.GetCount(); ++i) sum += list.Get(i);
    }
  }
  if (sum == 0x12345678) FlexPropDatabase::Rewind();  // keeps the reads
}

void WalkTree(uint32_t numTriggers) {
  const float points[][3] = {{0, 0, 0}, {1e3f, -1e3f, 5}, {-3.5f, 2.25f, -1}, {1e30f, 1e30f, 1e30f}};
  for (const auto& point : points) {
    const PropertyDataFormat::PropBSPLeaf* leaf = PropBSPTree::FindLeaf(point[0], point[1], point[2]);
    if (leaf == nullptr) continue;
    const propertydata::PropBSPLeafView view = PropBSPTree::View(*leaf);
    for (uint32_t i = 0; i < view.GetNumTriggers(); ++i) {
      if (view.GetTriggerIndex(i) >= numTriggers) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  VOP_startmemory();
  auto& manager = *AI::Pathfinding::PathfinderManager::Instance();
  static const bool started = [&] {
    manager.Init();
    kestrel::game::g_services.levelDataAsset = &LevelAsset;
    kestrel::scriptobjects::g_steps.importAreaNetwork = &AI::Pathfinding::PathfinderManager::ImportLevelAreaNetwork;
    return true;
  }();
  (void)started;
  uint32_t length = 0;
  std::memcpy(&length, data, 4);
  length = std::min<uint32_t>(length, static_cast<uint32_t>(size - 4));
  g_property = Copy(data + 4, length);
  g_tree = Copy(data + 4 + length, size - 4 - length);
  LoadPropertyAndPBSPData(false);
  if (FlexPropDatabase::IsLoaded()) {
    ReadRecords();
    const auto numTriggers = static_cast<uint32_t>(std::min(FlexPropDatabase::GetNumProperties(), 2048));
    if (PropBSPTree::HasTree()) WalkTree(numTriggers);
  }
  FreePropertyMemory();
  manager.Shutdown();
  for (LevelBlock* block : {&g_property, &g_tree}) {
    if (block->data != nullptr) VOP_free(block->data);
    *block = LevelBlock{};
  }
  return 0;
}
