#include "scriptobjects/LevelPropertyData.h"

#include "game/Services.h"
#include "scriptobjects/LevelPropertyDataFields.h"
#include "scriptobjects/ScriptObjectSteps.h"

constinit kestrel::scriptobjects::Steps kestrel::scriptobjects::g_steps;

namespace {

constinit void* g_pAStarHeader = nullptr;

}  // namespace

void LoadPropertyAndPBSPData(bool restart) {
  if (restart) return;
  g_pAStarHeader = nullptr;
  const auto levelDataAsset = kestrel::game::g_services.levelDataAsset;
  if (levelDataAsset == nullptr) return;
  uint32_t size = 0;
  void* block = levelDataAsset(LevelPropertyDataField::kPathFindingBlock, &size);
  if (block == nullptr) return;
  g_pAStarHeader = block;
  const auto importAreaNetwork = kestrel::scriptobjects::g_steps.importAreaNetwork;
  if (importAreaNetwork != nullptr) {
    importAreaNetwork(block, size, "the level's path-finding block (FileTypeNpcAstar)");
  }
}

void FreePropertyMemory() { g_pAStarHeader = nullptr; }
