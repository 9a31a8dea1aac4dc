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

void Refuse(const char* what, const PropertyDataError& error) {
  char name[32];
  kestrel::game::CurrentLevelName(name, sizeof name);
  PRINT_string(PRINT_CHANNEL_ALERT, "%s: its %s is refused: %s; the level plays on without its scripts\n", name, what,
               error.text);
  SetProximityTree(nullptr);
  FlexPropDatabase::Unload();
  PropBSPTree::Unload();
  g_refused = true;
  ++g_levelsWithoutPropertyData;
}

// The area network property data of the network's version carries: where it lies in
// the block.
struct CarriedAreaNetwork {
  bool carried = false;
  void* block = nullptr;
  uint32_t size = 0;
  kestrel::scriptobjects::AreaNetworkTables tables;
};

// The header's words give the network's arrays; its records lie past everything the
// property data reads.
CarriedAreaNetwork AreaNetworkOf(void* block, uint32_t size) {
  CarriedAreaNetwork network;
  if (FlexPropDatabase::GetVersion() != PropertyDataFormat::kAreaNetworkVersion) return network;
  const PropertyDataFormat::BPDHeader& header = *FlexPropDatabase::GetHeader();
  network.carried = true;
  network.block = block;
  network.size = size;
  network.tables.areas = header.pathFindingAreas;
  network.tables.numAreas = static_cast<int32_t>(uint32_t{header.numPathFindingAreas});
  network.tables.vertices = header.vertices;
  network.tables.numVertices = static_cast<int32_t>(uint32_t{header.numVertices});
  network.tables.bsps = header.areaTree;
  network.tables.numBSPs = static_cast<int32_t>(uint32_t{header.numAreaTreeElements});
  network.tables.firstRecord = FlexPropDatabase::GetReadEnd();
  return network;
}

// Reads the level's property data and its proximity tree; answers the area network
// the property data carries (none when it is refused or of another version). A refused
// proximity tree leaves the level without its scripts but keeps the network.
CarriedAreaNetwork LoadPropertyBlocks() {
  SetProximityTree(nullptr);
  uint32_t size = 0;
  void* block = LevelBlock(LevelPropertyDataField::kPropertyBlock, size);
  if (block == nullptr) return {};
  PropertyDataError error;
  if (!FlexPropDatabase::Load(block, size, error)) {
    Refuse("property data", error);
    return {};
  }
  const CarriedAreaNetwork network = AreaNetworkOf(block, size);
  const auto numTriggers = static_cast<uint32_t>(
      std::min<int>(FlexPropDatabase::GetNumProperties(), static_cast<int>(PropertyDataFormat::kMaxTriggers)));
  const void* tree = LevelBlock(LevelPropertyDataField::kProximityTree, size);
  if (tree != nullptr && !PropBSPTree::Load(tree, size, numTriggers, error)) {
    Refuse("proximity tree", error);
    return network;
  }
  // The trackers walk the level's tree from now on; a level without one leaves them the
  // whole trigger table as one leaf.
  if (PropBSPTree::HasTree()) SetProximityTree(&propertydata::GetPropBSPProximityTree());
  SysPrintMsg("LoadPropertyAndPBSPData: %d property records read%s\n", FlexPropDatabase::GetNumProperties(),
              PropBSPTree::HasTree() ? " with their proximity tree" : "");
  return network;
}

// Property data of the area network's version hands the path finder the level's
// network: from the level's separate path-finding block when it has one, else from
// the property data itself. The import checks the network and reports what is wrong
// with it; without a network the level's agents find no paths.
void ImportAreaNetwork(const CarriedAreaNetwork& network) {
  g_pAStarHeader = nullptr;
  uint32_t size = 0;
  void* separate = LevelBlock(LevelPropertyDataField::kPathFindingBlock, size);
  char level[32];
  kestrel::game::CurrentLevelName(level, sizeof level);
  if (!network.carried) {
    if (separate != nullptr) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "%s: its path-finding block is not read: the level has no property data of version %u\n", level,
                   PropertyDataFormat::kAreaNetworkVersion);
    } else if (FlexPropDatabase::IsLoaded()) {
      PRINT_string(PRINT_CHANNEL_ALERT,
                   "%s: its property data of version %u carries no area network; its agents find no paths\n", level,
                   FlexPropDatabase::GetVersion());
    }
    return;
  }
  const auto importAreaNetwork = kestrel::scriptobjects::g_steps.importAreaNetwork;
  char what[96];
  if (separate != nullptr) {
    g_pAStarHeader = separate;
    std::snprintf(what, sizeof what, "%s's path-finding block (%s)", level,
                  LevelPropertyDataField::kPathFindingBlockType);
    if (importAreaNetwork != nullptr) importAreaNetwork(separate, size, nullptr, what);
    return;
  }
  std::snprintf(what, sizeof what, "%s's area network in its property data (%s)", level,
                LevelPropertyDataField::kPropertyBlockType);
  if (importAreaNetwork != nullptr) importAreaNetwork(network.block, network.size, &network.tables, what);
}

}  // namespace

void LoadPropertyAndPBSPData(bool restart) {
  if (restart) return;
  ImportAreaNetwork(LoadPropertyBlocks());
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
