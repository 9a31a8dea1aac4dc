#include "ai/GlobalAI.h"

namespace AI {

void GlobalAI::InitClass() {}
void GlobalAI::Startup() {}
void GlobalAI::Reset() {}
void GlobalAI::Shutdown() {}

}  // namespace AI
