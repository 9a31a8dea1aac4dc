/*
 * Drives a two-state machine on a script object. The life manager creates or deletes the script
 * for its object and hands over Inactive as the starting state. The level-start event moves it to
 * Active, and from then on the rows that are heard lead back to Active, with no action attached to
 * any of them.
 */
#include "script/presentation/CommandIconScript.h"

#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// The script events the icon hears beside "Activate" and "Deactivate": its own on
// and off pair, taken in Active as those messages are.
constexpr uint32_t kIconOnEvent = 2;
constexpr uint32_t kIconOffEvent = 3;

}  // namespace

const LeanStateMachine::Transition CommandIconScript::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Active, nullptr},
    {},
};
// These rows carry no guard and no action and name Active as their own target, so there is no way
// back to Inactive through this table. The empty row ends it.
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
  static BSObjectClassInfo s_info(kClassId, &CommandIconLifeManager, BSObject::kScriptObject);
}

void CommandIconScript::CommandIconLifeManager(BSObject* object, bool create) {
  CreateOrDelete<CommandIconScript>(object, create, s_state_Inactive, kClassId);
}

CommandIconScript* CommandIconScript::Of(BSObject* object) {
  return LSMContextBase::Of<CommandIconScript>(object, kClassId);
}

CommandIconScript::CommandIconScript(BSObject* object) : LSMContextBase(object) {}

// Takes the script off the receiver list so that no event can be sent to a destroyed object.
CommandIconScript::~CommandIconScript() { EventReceivers::Remove(*this); }
