#include "ai/GlobalAI.h"

#include "ai/CArchetypeManager.h"
#include "objects/CGameVarNamespace.h"

namespace AI {

void GlobalAI::InitClass() { Archetype::CArchetypeManager::InitClass(); }

// The level's game variables live with the AI.
void GlobalAI::Startup() {
  CGameVarNamespace::InitModule();
  Archetype::CArchetypeManager::Startup();
}

void GlobalAI::Reset() {
  CGameVarNamespace::ResetModule();
  Archetype::CArchetypeManager::Reset();
}

void GlobalAI::Shutdown() {
  CGameVarNamespace::ShutdownModule();
  Archetype::CArchetypeManager::Shutdown();
}

}  // namespace AI
