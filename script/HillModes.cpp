#include "script/HillModes.h"

#include "script/CObjectiveKOTH.h"

void InitHillModeClasses() { CObjectiveKOTH::InitClass(); }
