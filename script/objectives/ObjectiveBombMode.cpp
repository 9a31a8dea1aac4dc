/*
 * Supplies the two-state script machine that the bomb-site modes share: a level start, heard as
 * event or message, moves it to Ready, where it stays.
 */
#include "script/objectives/ObjectiveBombMode.h"

#include "scriptobjects/ScriptMessages.h"

const LeanStateMachine::Transition ObjectiveBombMode::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_LevelStart},
    {},
};

const LeanStateMachine::Transition ObjectiveBombMode::s_readyTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {},
};

const LeanStateMachine::State ObjectiveBombMode::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ObjectiveBombMode::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void ObjectiveBombMode::Action_Initialize(IContext&, const IEvent&, const Transition&) {}

void ObjectiveBombMode::Action_LevelStart(IContext& context, const IEvent&, const Transition&) {
  // The call is virtual, so a derived mode hooks in by overriding OnLevelStart, without transition
  // tables of its own.
  static_cast<ObjectiveBombMode&>(context).OnLevelStart();
}

void ObjectiveBombMode::Action_OnPlayerEnter(IContext&, const IEvent&, const Transition&) {}
