/*
 * Registers the two hill objective classes in one call.
 */
#include "script/HillModes.h"

#include "script/CObjectiveHillMgr.h"
#include "script/CObjectiveKOTH.h"

void InitHillModeClasses() {
  CObjectiveKOTH::InitClass();
  CObjectiveHillMgr::InitClass();
}
