#pragma once
// The placed trigger records of the level (its trigger table). The table is built
// from the level's property data, which the program does not read: the table is
// empty (GetTriggersBegin == GetTriggersEnd).

class BSObject;

class TriggerObject {
 public:
  // The trigger's script name and child script name ("" when it has none).
  const char* GetScript() const { return ""; }
  const char* GetChildScript() const { return ""; }
  // The trigger's script object, or null.
  BSObject* GetBSObject() const { return nullptr; }
};

// The trigger table as a range of trigger pointers.
TriggerObject* const* GetTriggersBegin();
TriggerObject* const* GetTriggersEnd();

// Sends the script event to every trigger of the table whose script name is not empty
// (the level start and a restart send event 1).
void TriggerEveryScriptedTrigger(int event);
