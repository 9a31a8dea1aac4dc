/*
 * Turns script messages into calls on the mode. A small state machine waits for the level start,
 * has the mode initialize itself, then passes each Activate and Deactivate to the derived mode.
 * The static actions only recover the object from the context and forward to its virtual methods.
 */
#include "script/objectives/DropZoneFlagMode.h"

#include "scriptobjects/ScriptMessages.h"

namespace {

DropZoneFlagMode& Self(LeanStateMachine::IContext& context) { return static_cast<DropZoneFlagMode&>(context); }

}  // namespace

const LeanStateMachine::Transition DropZoneFlagMode::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {},
};

// Both entries stay in Ready and none leads back to Inactive, so these tables run Initialize for
// one level start only.
const LeanStateMachine::Transition DropZoneFlagMode::s_readyTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State DropZoneFlagMode::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State DropZoneFlagMode::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

DropZoneFlagMode::~DropZoneFlagMode() { EventReceivers::Remove(*this); }

void DropZoneFlagMode::Action_Initialize(IContext& context, const IEvent&, const Transition&) {
  Self(context).Initialize();
}

void DropZoneFlagMode::Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  Self(context).OnPlayerEnter(event);
}

void DropZoneFlagMode::Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition&) {
  Self(context).OnPlayerExit(event);
}
