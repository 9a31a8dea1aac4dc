#include "script/TriggerObject.h"

TriggerObject* const* GetTriggersBegin() { return nullptr; }
TriggerObject* const* GetTriggersEnd() { return nullptr; }
