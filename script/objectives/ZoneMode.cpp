/*
 * Turns script messages into calls on a zone mode through two states: Inactive waits for the level
 * start and runs Initialize, and Ready passes activate and deactivate messages on as OnPlayerEnter
 * and OnPlayerExit with their trigger and avatar.
 */
#include "script/objectives/ZoneMode.h"

#include "scene/IAvatarContext.h"
#include "scriptobjects/ScriptMessages.h"

namespace {

// The cast is unchecked, so these actions may serve only contexts that are a ZoneMode.
ZoneMode& ZoneModeOf(LeanStateMachine::IContext& context) { return static_cast<ZoneMode&>(context); }

// The sending trigger and the avatar of a player-entered or player-left message; false
// for an event that is no message.
bool ZoneMessage(const IEvent& event, const TriggerObject** trigger, IAvatarContext** avatar) {
  const BSMessageEvent* message = event.AsBSMessageEvent();
  if (message == nullptr) return false;
  *trigger = message->GetTrigger();
  *avatar = SceneNodeCast<IAvatarContext>(static_cast<SceneNode*>(message->GetPayload()));
  // True says only that a message came; the handlers must still test the trigger and avatar for
  // null.
  return true;
}

}  // namespace

// Player messages have no entry here, so none reaches a mode before Initialize has run.
const LeanStateMachine::Transition ZoneMode::s_inactiveTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Ready, &Action_Initialize},
    {},
};

// Both entries lead back to Ready, and level start is not listed, so Initialize does not run again
// from here and gather the zones twice.
const LeanStateMachine::Transition ZoneMode::s_readyTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Ready, &Action_OnPlayerEnter},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Ready, &Action_OnPlayerExit},
    {},
};

const LeanStateMachine::State ZoneMode::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ZoneMode::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void ZoneMode::Action_Initialize(IContext& context, const IEvent&, const Transition&) { ZoneModeOf(context).Initialize(); }

void ZoneMode::Action_OnPlayerEnter(IContext& context, const IEvent& event, const Transition&) {
  const TriggerObject* trigger = nullptr;
  IAvatarContext* avatar = nullptr;
  if (ZoneMessage(event, &trigger, &avatar)) ZoneModeOf(context).OnPlayerEnter(trigger, avatar);
}

void ZoneMode::Action_OnPlayerExit(IContext& context, const IEvent& event, const Transition&) {
  const TriggerObject* trigger = nullptr;
  IAvatarContext* avatar = nullptr;
  if (ZoneMessage(event, &trigger, &avatar)) ZoneModeOf(context).OnPlayerExit(trigger, avatar);
}
