#include "ai/GlobalAI.h"

#include "ai/EncounterManager.h"
#include "ai/HotSpotPoint.h"
#include "objects/CGameVarNamespace.h"

namespace AI {

void GlobalAI::InitClass() {}
// The level's game variables live with the AI.
void GlobalAI::Startup() { CGameVarNamespace::InitModule(); }
void GlobalAI::Reset() {
  CGameVarNamespace::ResetModule();
  HotSpotList::Clear();
  EncounterManager::Reset();
}
void GlobalAI::Shutdown() {
  CGameVarNamespace::ShutdownModule();
  HotSpotList::Clear();
  EncounterManager::Reset();
}
void GlobalAI::Update(float dt) { HotSpotList::Update(dt); }

}  // namespace AI
