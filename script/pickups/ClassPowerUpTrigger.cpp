/*
 * Runs a class power-up as a cycle of three states driven largely by events the trigger sends to
 * itself. An entering player becomes the served one, a grant event upgrades him and starts the
 * timer, and the end of the delay leads back to Active, where the next waiting player is granted
 * at once. Actions communicate through m_served, m_available and m_waiting, so the served player
 * has to be set before a grant is sent.
 */
#include "script/pickups/ClassPowerUpTrigger.h"

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "player/interfaces/IMultiplayerPlayer.h"
#include "script/match/MPUtilities.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/TriggerObject.h"

namespace {


ClassPowerUpTrigger& ClassPowerUpTriggerOf(LeanStateMachine::IContext& context) { return static_cast<ClassPowerUpTrigger&>(context); }

}  // namespace

// The grant has a row in all three tables, because it can come from a new arrival or from the
// waiting list; whichever state is current, it ends in the upgrade and the delay. The empty row
// closes the table.
const LeanStateMachine::Transition ClassPowerUpTrigger::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_ResetPlayer},
    {ScriptEvent::kPlayerEnter, &Guard_PlayerNotUpgraded, &s_state_WaitingForPermission, &Action_RequestPermission},
    {ScriptEvent::kPlayerLeave, &Guard_PlayerNotUpgraded, &s_state_Active, &Action_RemovePlayer},
    {kStartDelayEvent, nullptr, &s_state_WaitingBeforeReactivate, &Action_StartDelay},
    {kGrantEvent, nullptr, &s_state_WaitingBeforeReactivate, &Action_UpgradeClass},
    {},
};

const LeanStateMachine::Transition ClassPowerUpTrigger::s_waitingForPermissionTransitions[] = {
    {kGrantEvent, nullptr, &s_state_WaitingBeforeReactivate, &Action_UpgradeClass},
    {kRefusedEvent, nullptr, &s_state_Active, nullptr},
    {ScriptEvent::kPlayerLeave, &Guard_PlayerNotUpgraded, &s_state_Active, &Action_RemovePlayer},
    {},
};

// Four of the five rows stay in this state, so the waiting list can grow and shrink during the
// delay; only the delay-over event leads out.
const LeanStateMachine::Transition ClassPowerUpTrigger::s_waitingBeforeReactivateTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_PlayerNotUpgraded, &s_state_WaitingBeforeReactivate, &Action_AddPlayer},
    {ScriptEvent::kPlayerLeave, &Guard_PlayerNotUpgraded, &s_state_WaitingBeforeReactivate, &Action_RemovePlayer},
    {kDelayOverEvent, nullptr, &s_state_Active, nullptr},
    {kGrantEvent, nullptr, &s_state_WaitingBeforeReactivate, &Action_UpgradeClass},
    {kStartDelayEvent, nullptr, &s_state_WaitingBeforeReactivate, &Action_StartDelay},
    {},
};

// Action_ResetPlayer is attached to the state itself, which is why the delay-over row that leads
// here names no action.
const LeanStateMachine::State ClassPowerUpTrigger::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions,
                                                                  &Action_ResetPlayer};
const LeanStateMachine::State ClassPowerUpTrigger::s_state_WaitingForPermission{
    "WaitingForPermission", nullptr, nullptr, s_waitingForPermissionTransitions};
const LeanStateMachine::State ClassPowerUpTrigger::s_state_WaitingBeforeReactivate{
    "WaitingBeforeReactivate", nullptr, nullptr, s_waitingBeforeReactivateTransitions};

void ClassPowerUpTrigger::InitClass() { static BSObjectClassInfo s_info(kClassId, &CreateClassPowerUpTrigger, 1); }

void ClassPowerUpTrigger::CreateClassPowerUpTrigger(BSObject* object, bool create) {
  // The variation test applies to creation alone. A destroy call goes through even for an object
  // that was given no trigger.
  if (create && !MPUtilities::IsInCurrentMapVariation(object)) return;
  CreateOrDelete<ClassPowerUpTrigger>(object, create, s_state_Active, kClassId);
}

ClassPowerUpTrigger* ClassPowerUpTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<ClassPowerUpTrigger>(object, kClassId);
}

ClassPowerUpTrigger::ClassPowerUpTrigger(BSObject* object) : LSMContextBase(object) {
  // Converts seconds to ticks once, for both timer starts: a field of 10 gives about 599.4 ticks.
  m_delay = GetProperty().GetFloat(kDelayField) * kTicksPerSecond;
}

ClassPowerUpTrigger::~ClassPowerUpTrigger() {
  // The timer holds a pointer to this trigger, so it is cancelled before the trigger goes.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- the waiting list

IMultiplayerPlayer* ClassPowerUpTrigger::GetServedPlayer() const {
  // The weak pointer is resolved at each call. A player whose node has gone in the meantime reads
  // as null, so callers must test the result.
  SceneNode* node = m_served.Get();
  return node != nullptr ? SceneNodeCast<IMultiplayerPlayer>(node) : nullptr;
}


void ClassPowerUpTrigger::SendToMyself(uint32_t event) { FireAtSelf(event, nullptr); }

void ClassPowerUpTrigger::SendToListGroups(uint32_t message) {
  TriggerObject* trigger = GetTrigger();
  if (trigger == nullptr) return;
  const FixedFlexPropList messages{message};
  // Sends a list of one message, with this script object as sender, to the groups named by the
  // trigger's broadcast field.
  BSSendMessagesToGroups(messages, trigger->GetList(BSObject::kBroadcastGroupsField), GetBSObject());
}

void ClassPowerUpTrigger::DoRequestPermission() {
  // Does not upgrade directly: the grant event lets the state machine change state and run
  // Action_UpgradeClass, the same path a waiting player takes.
  if (m_available) {
    SendToMyself(kGrantEvent);
    return;
  }
  AddPlayerInTrigger(GetServedPlayer());
}

void ClassPowerUpTrigger::GrantToTopOfList() {
  if (m_waiting.Count() <= 0) return;
  IMultiplayerPlayer* first = m_waiting.Get(0);
  // The first in line becomes the served player before he is taken off the list, since the removal
  // reads him back through GetServedPlayer. With A and B waiting, A is served and B moves to the
  // front.
  m_served.Set(first != nullptr ? first->GetAvatarNode() : nullptr);
  RemovePlayerFromTrigger(GetServedPlayer());
  SendToMyself(kGrantEvent);
}

// ---------------------------------------------------------------- the state machine

IMultiplayerPlayer* ClassPowerUpTrigger::EventPlayer(const IEvent& event) {
  const BSScriptEvent* script = event.AsBSScriptEvent();
  if (script == nullptr) return nullptr;
  // The cast is valid only for events whose payload is a scene node, as with enter and leave; do
  // not use this for other script events.
  auto* node = static_cast<SceneNode*>(script->GetPayload());
  return node != nullptr ? SceneNodeCast<IMultiplayerPlayer>(node) : nullptr;
}

bool ClassPowerUpTrigger::Guard_PlayerNotUpgraded(IContext&, const IEvent& event, const Transition&) {
  const IMultiplayerPlayer* player = EventPlayer(event);
  // An event without a player fails the guard as well, so its row is not taken.
  return player != nullptr && !player->IsClassUpgraded();
}

void ClassPowerUpTrigger::Action_ResetPlayer(IContext& context, const IEvent&, const Transition&) {
  ClassPowerUpTrigger& self = ClassPowerUpTriggerOf(context);
  self.m_served.Set(nullptr);
  self.m_available = true;
  // Show goes out before the grant, because the upgrade that follows hides the pick-up again; in
  // the other order it could stay visible through the delay.
  self.SendToListGroups(kShowMessage);
  self.GrantToTopOfList();
}

void ClassPowerUpTrigger::Action_RequestPermission(IContext& context, const IEvent& event, const Transition&) {
  ClassPowerUpTrigger& self = ClassPowerUpTriggerOf(context);
  IMultiplayerPlayer* player = EventPlayer(event);
  self.m_served.Set(player != nullptr ? player->GetAvatarNode() : nullptr);
  self.DoRequestPermission();
}

void ClassPowerUpTrigger::Action_RemovePlayer(IContext& context, const IEvent& event, const Transition&) {
  ClassPowerUpTriggerOf(context).RemovePlayerFromTrigger(EventPlayer(event));
}

void ClassPowerUpTrigger::Action_AddPlayer(IContext& context, const IEvent& event, const Transition&) {
  ClassPowerUpTriggerOf(context).AddPlayerInTrigger(EventPlayer(event));
}

void ClassPowerUpTrigger::Action_StartDelay(IContext& context, const IEvent&, const Transition&) {
  ClassPowerUpTrigger& self = ClassPowerUpTriggerOf(context);
  self.SendToListGroups(kHideMessage);
  self.m_timer.Reset(self.m_delay, kDelayOverEvent, &self);
}

void ClassPowerUpTrigger::Action_UpgradeClass(IContext& context, const IEvent&, const Transition&) {
  ClassPowerUpTrigger& self = ClassPowerUpTriggerOf(context);
  self.m_available = false;
  // If the served player has gone by now nobody is upgraded, yet the pick-up is still hidden and
  // the delay still runs.
  if (IMultiplayerPlayer* player = self.GetServedPlayer()) player->UpgradeClass();
  self.SendToListGroups(kHideMessage);
  self.m_timer.Reset(self.m_delay, kDelayOverEvent, &self);
}
