#include "script/FlagModes.h"

#include "script/ObjectiveCTF.h"

void InitFlagModeClasses() { ObjectiveCTF::InitClass(); }
