/*
 * Clearing the flag does nothing, so it can be repeated freely.
 */
#include "script/EndLevelTrigger.h"

void EndLevelTrigger::ClearEndOfLevelFlag() {}
