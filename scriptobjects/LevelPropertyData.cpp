#include "scriptobjects/LevelPropertyData.h"

#include <algorithm>
#include <cstdio>

#include "core/Print.h"
#include "game/Services.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/PropBSPProximityTree.h"
#include "scriptobjects/PropBSPTree.h"
#include "scriptobjects/ProximityTree.h"
#include "scriptobjects/ScriptObjectSteps.h"

constinit kestrel::scriptobjects::Steps kestrel::scriptobjects::g_steps;

namespace {

using propertydata::FlexPropDatabase;
using propertydata::PropBSPTree;


constinit void* g_pAStarHeader = nullptr;
constinit int g_levelsWithoutPropertyData = 0;
constinit bool g_refused = false;

void* LevelBlock(uint32_t field, uint32_t& size) {
  size = 0;
  const auto levelDataAsset = kestrel::game::g_services.levelDataAsset;
  return levelDataAsset != nullptr ? levelDataAsset(field, &size) : nullptr;
}

// "2_1" for the current level, "the level" when none is known.
void LevelName(char* name, size_t length) {
  kestrel::game::CurrentLevelInfo info;
  const auto currentLevel = kestrel::game::g_services.currentLevel;
  if (currentLevel != nullptr && currentLevel(&info)) std::snprintf(name, length, "level %d_%d", info.numbers[0], info.numbers[1]);
  else std::snprintf(name, length, "the level");
}

void Refuse(const char* what, const PropertyDataError& error) {
  char name[32];
  LevelName(name, sizeof name);
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: its %s is refused: %s; the level plays on without its scripts\n", name, what,
               error.text);
  SetProximityTree(nullptr);
  FlexPropDatabase::Unload();
  PropBSPTree::Unload();
  g_refused = true;
  ++g_levelsWithoutPropertyData;
}

void LoadPropertyBlocks() {
  SetProximityTree(nullptr);
  uint32_t size = 0;
  const void* block = LevelBlock(LevelPropertyDataField::kPropertyBlock, size);
  if (block == nullptr) return;
  PropertyDataError error;
  if (!FlexPropDatabase::Load(block, size, error)) return Refuse("property data", error);
  const auto numTriggers = static_cast<uint32_t>(
      std::min<int>(FlexPropDatabase::GetNumProperties(), static_cast<int>(PropertyDataFormat::kMaxTriggers)));
  const void* tree = LevelBlock(LevelPropertyDataField::kProximityTree, size);
  if (tree != nullptr && !PropBSPTree::Load(tree, size, numTriggers, error)) return Refuse("proximity tree", error);
  // The trackers walk the level's tree from now on; a level without one leaves them the
  // whole trigger table as one leaf.
  if (PropBSPTree::HasTree()) SetProximityTree(&propertydata::GetPropBSPProximityTree());
  SysPrintMsg("LoadPropertyAndPBSPData: %d property records read%s\n", FlexPropDatabase::GetNumProperties(),
              PropBSPTree::HasTree() ? " with their proximity tree" : "");
}

void ImportAreaNetwork() {
  g_pAStarHeader = nullptr;
  uint32_t size = 0;
  void* block = LevelBlock(LevelPropertyDataField::kPathFindingBlock, size);
  if (block == nullptr) return;
  g_pAStarHeader = block;
  const auto importAreaNetwork = kestrel::scriptobjects::g_steps.importAreaNetwork;
  if (importAreaNetwork != nullptr) {
    importAreaNetwork(block, size, "the level's path-finding block (FileTypeNpcAstar)");
  }
}

}  // namespace

void LoadPropertyAndPBSPData(bool restart) {
  if (restart) return;
  LoadPropertyBlocks();
  ImportAreaNetwork();
}

void FreePropertyMemory() {
  g_pAStarHeader = nullptr;
  g_refused = false;
  SetProximityTree(nullptr);
  FlexPropDatabase::Unload();
  PropBSPTree::Unload();
}

bool IsLevelPropertyDataRefused() { return g_refused; }

int GetNumLevelsWithoutPropertyData() { return g_levelsWithoutPropertyData; }
