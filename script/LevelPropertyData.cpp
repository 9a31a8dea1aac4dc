/*
 * Fetches the level's path-finding block through the game services and hands it to the path
 * finder. The pointer kept here is only borrowed, so freeing just forgets it.
 */
#include "script/LevelPropertyData.h"

#include "ai/AreaPathNodeRecords.h"
#include "ai/PathfinderManager.h"
#include "game/Services.h"
#include "script/LevelPropertyDataFields.h"

namespace {

constinit void* g_pAStarHeader = nullptr;

}  // namespace

void LoadPropertyAndPBSPData(bool restart) {
  // A restart leaves before the pointer is cleared, so the block from the first load stays known.
  if (restart) return;
  g_pAStarHeader = nullptr;
  const auto levelDataAsset = kestrel::game::g_services.levelDataAsset;
  if (levelDataAsset == nullptr) return;
  uint32_t size = 0;
  void* block = levelDataAsset(LevelPropertyDataField::kPathFindingBlock, &size);
  if (block == nullptr) return;
  g_pAStarHeader = block;
  AI::Pathfinding::PathfinderManager::Instance()->ImportAreaPathNodeNetwork(
      static_cast<AI::Pathfinding::BPDHeader*>(block), size, "the level's path-finding block (FileTypeNpcAstar)");
}

void FreePropertyMemory() { g_pAStarHeader = nullptr; }
