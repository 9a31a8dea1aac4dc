#include "script/ObjectiveBaseClass.h"

ObjectiveBaseClass* ObjectiveBaseClass::GetCurrentMode() { return nullptr; }
