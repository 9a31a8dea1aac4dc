#include "ai/GlobalAI.h"

#include "ai/CArchetypeManager.h"
#include "ai/EncounterManager.h"
#include "ai/HotSpotPoint.h"
#include "objects/CGameVarNamespace.h"
#include "scene/SceneSteps.h"

namespace AI {

// The scene's update runs the global AI's step from here on.
void GlobalAI::InitClass() {
  Archetype::CArchetypeManager::InitClass();
  kestrel::scene::g_steps.updateGlobalAI = &GlobalAI::Update;
}

// The level's game variables live with the AI.
void GlobalAI::Startup() {
  CGameVarNamespace::InitModule();
  Archetype::CArchetypeManager::Startup();
}

void GlobalAI::Reset() {
  CGameVarNamespace::ResetModule();
  Archetype::CArchetypeManager::Reset();
  HotSpotList::Clear();
  EncounterManager::Reset();
}

void GlobalAI::Shutdown() {
  CGameVarNamespace::ShutdownModule();
  Archetype::CArchetypeManager::Shutdown();
  HotSpotList::Clear();
  EncounterManager::Reset();
}

void GlobalAI::Update(float dt) { HotSpotList::Update(dt); }

}  // namespace AI
