#include "script/TriggerObject.h"

#include "script/BSUtil.h"

TriggerObject* const* GetTriggersBegin() { return nullptr; }
TriggerObject* const* GetTriggersEnd() { return nullptr; }

void TriggerEveryScriptedTrigger(int event) {
  for (TriggerObject* const* trigger = GetTriggersBegin(); trigger != GetTriggersEnd(); ++trigger) {
    const char* script = (*trigger)->GetScript();
    if (script == nullptr || script[0] == '\0') continue;
    BSObject* object = (*trigger)->GetBSObject();
    BSObjectTriggerEvent(object, event, nullptr, object);
  }
}
