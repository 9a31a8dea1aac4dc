#include "ai/GlobalAI.h"

#include "objects/CGameVarNamespace.h"

namespace AI {

void GlobalAI::InitClass() {}
// The level's game variables live with the AI.
void GlobalAI::Startup() { CGameVarNamespace::InitModule(); }
void GlobalAI::Reset() { CGameVarNamespace::ResetModule(); }
void GlobalAI::Shutdown() { CGameVarNamespace::ShutdownModule(); }

}  // namespace AI
