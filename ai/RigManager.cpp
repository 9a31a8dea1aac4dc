/*
 * Defines a start-up step that callers can run without any condition.
 */
#include "ai/RigManager.h"

namespace AI::RuntimeRig {

void RigManager::Startup() {}

}  // namespace AI::RuntimeRig
