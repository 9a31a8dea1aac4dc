/*
 * Ties a small state machine to each script object of its class. The registered life manager
 * creates the machine with the object and deletes it with the object; in between, the machine
 * takes events through its transition tables. It starts inactive and becomes active at the
 * level-start event.
 */
#include "script/CommandIconScript.h"

#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// The script events the icon hears beside "Activate" and "Deactivate": its own pair,
// which switch it on and off like those messages.
constexpr uint32_t kIconOnEvent = 2;
constexpr uint32_t kIconOffEvent = 3;

}  // namespace

// The tables are handed over without a length, so the empty last entry has to stay as their end
// mark.
const LeanStateMachine::Transition CommandIconScript::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, nullptr},
    {},
};
const LeanStateMachine::Transition CommandIconScript::s_activeTransitions[] = {
    {kIconOnEvent, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {kIconOffEvent, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Active, nullptr},
    {},
};
const LeanStateMachine::State CommandIconScript::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State CommandIconScript::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions};

void CommandIconScript::InitClass() {
  // Being a function static, the class info is built on the first call only; later calls do
  // nothing.
  static BSObjectClassInfo s_info(kClassId, &CommandIconLifeManager, BSObject::kScriptObject);
}

bool CommandIconScript::CommandIconLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    if (CommandIconScript* script = new CommandIconScript(object)) object->AddStateMachine(script);
  } else if (message == BSOBJECT_CALLBACK_DESTROY) {
    if (CommandIconScript* script = Of(object)) {
      // Detached before it is freed, so the object does not keep a pointer to a deleted machine.
      object->RemoveStateMachine(script);
      delete script;
    }
  }
  return true;
}

CommandIconScript* CommandIconScript::Of(BSObject* object) {
  return LSMContextBase::Of<CommandIconScript>(object, kClassId);
}

CommandIconScript::CommandIconScript(BSObject* object) : LSMContextBase(object) {
  SetState(&s_state_Inactive);
  EventReceivers::Add(*this);
}

// Pairs with the Add in the constructor, so the receiver list does not outlive the machine it
// points to.
CommandIconScript::~CommandIconScript() { EventReceivers::Remove(*this); }
