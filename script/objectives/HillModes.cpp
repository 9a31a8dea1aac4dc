/*
 * Registers both hill modes in one call; callers need only HillModes.h.
 */
#include "script/objectives/HillModes.h"

#include "script/objectives/CObjectiveHillMgr.h"
#include "script/objectives/CObjectiveKOTH.h"

void InitHillModeClasses() {
  CObjectiveKOTH::InitClass();
  CObjectiveHillMgr::InitClass();
}
