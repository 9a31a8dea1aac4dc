/*
 * Sends a record's message lists when the player or an NPC enters or leaves. An event meets the
 * current state's table, where guards test the group rule and whether the matching list has
 * entries. A match passes through SentMessages, whose entry action moves on at once to ActiveState
 * or, for a one-shot trigger, to the permanent state; after that the list is sent. m_playerInside
 * is kept up to date while inactive as well, so that enabling the trigger around a player can send
 * the enter list late. Checkpoints hold the state and that flag.
 */
#include "script/triggers/BasicTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace {

constexpr uint32_t kNpcEnter = ScriptEvent::kNpcEnter;
constexpr uint32_t kNpcLeave = ScriptEvent::kNpcLeave;
constexpr uint32_t kPlayerEnter = ScriptEvent::kPlayerEnter;
constexpr uint32_t kPlayerLeave = ScriptEvent::kPlayerLeave;

// The object that set the event off: a proximity event's tracked object; none for a
// message.
BSObject* EventSender(const IEvent& event) {
  const BSScriptEvent* scriptEvent = event.AsBSScriptEvent();
  return scriptEvent != nullptr ? scriptEvent->GetSender() : nullptr;
}

void* EventData(const IEvent& event) {
  // Proximity events and messages keep their data in different classes, so both are tried; a plain
  // event has none and gives null.
  if (const BSScriptEvent* scriptEvent = event.AsBSScriptEvent()) return scriptEvent->GetPayload();
  if (const BSMessageEvent* message = event.AsBSMessageEvent()) return message->GetPayload();
  return nullptr;
}

}  // namespace

using Self = BasicTrigger;

// Player events come in pairs with opposite guards, so m_playerInside is updated even when nothing
// is sent. NPC events have only the sending entry, because no presence is tracked for NPCs.
// "Enable" has no entry and is ignored here.
const LeanStateMachine::Transition BasicTrigger::s_activeTransitions[] = {
    {kPlayerEnter, &Guard_PlayerEnterDoesNotActivate, &s_state_ActiveState, &Action_PlacePlayerInside},
    {kPlayerEnter, &Guard_PlayerEnterActivates, &s_state_SentMessages, &Action_SendPlayerEnterMessage},
    {kPlayerLeave, &Guard_PlayerExitDoesNotActivate, &s_state_ActiveState, &Action_PlacePlayerOutside},
    {kPlayerLeave, &Guard_PlayerExitActivates, &s_state_SentMessages, &Action_SendPlayerExitMessage},
    {kNpcEnter, &Guard_NPCEnterActivates, &s_state_SentMessages, &Action_SendNPCEnterMessage},
    {kNpcLeave, &Guard_NPCExitActivates, &s_state_SentMessages, &Action_SendNPCExitMessage},
    {ScriptMessage::kDisable, nullptr, &s_state_InactiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

const LeanStateMachine::Transition BasicTrigger::s_sentMessagesTransitions[] = {
    {kTransitionEvent, &Guard_IsNotOneShot, &s_state_ActiveState, nullptr},
    {kTransitionEvent, &Guard_IsOneShot, &s_state_PermanentlyDeactivatedState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

// Player events only move the flag here and send nothing. "Enable" leads straight to ActiveState
// even when it sends the enter list, so the one-shot test, which belongs to SentMessages, is not
// made for that send.
const LeanStateMachine::Transition BasicTrigger::s_inactiveTransitions[] = {
    {kPlayerEnter, nullptr, &s_state_InactiveState, &Action_PlacePlayerInside},
    {kPlayerLeave, nullptr, &s_state_InactiveState, &Action_PlacePlayerOutside},
    {ScriptMessage::kEnable, &Guard_CanActivatePlayerInside, &s_state_ActiveState, &Action_SendPlayerEnterMessage},
    {ScriptMessage::kEnable, &Guard_CanActivatePlayerOutside, &s_state_ActiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

const LeanStateMachine::State BasicTrigger::s_state_ActiveState{"ActiveState", nullptr, nullptr, s_activeTransitions};
const LeanStateMachine::State BasicTrigger::s_state_InactiveState{"InactiveState", nullptr, nullptr,
                                                                  s_inactiveTransitions};
const LeanStateMachine::State BasicTrigger::s_state_SentMessages{"SentMessages", nullptr, nullptr,
                                                                 s_sentMessagesTransitions, &Action_Transition};
// No message leads out of this state, but the trigger stays registered, and a checkpoint can still
// set another state because HandleEventOrMessage reads it before looking at any table.
const LeanStateMachine::State BasicTrigger::s_state_PermanentlyDeactivatedState{"PermanentlyDeactivatedState"};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kBasicTriggerStates[] = {
    &BasicTrigger::s_state_ActiveState, &BasicTrigger::s_state_InactiveState, &BasicTrigger::s_state_SentMessages,
    &BasicTrigger::s_state_PermanentlyDeactivatedState};

}  // namespace

void BasicTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateBasicTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool BasicTrigger::CreateBasicTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    BasicTrigger* trigger = new BasicTrigger(object);
    if (trigger == nullptr) return false;
    object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    BasicTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    // Taken off the object before the delete, so that the object keeps no pointer to freed memory.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

BasicTrigger* BasicTrigger::Of(BSObject* object) { return LSMContextBase::Of<BasicTrigger>(object, kClassId); }

BasicTrigger::BasicTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(GetProperty().GetBool(kStartEnabledField) ? &s_state_ActiveState : &s_state_InactiveState);
  EventReceivers::Add(*this);
}

BasicTrigger::~BasicTrigger() { EventReceivers::Remove(*this); }

// ---------------------------------------------------------------- guards

bool BasicTrigger::ListHasEntries(uint32_t listField) const { return GetProperty().GetList(listField).GetCount() > 0; }

// Fails only for a same-group trigger told of an object that shares none of its groups.
bool BasicTrigger::GroupTestPasses(const IEvent& event) const {
  if (!GetProperty().GetBool(kSameGroupOnlyField)) return true;
  const BSObject* sender = EventSender(event);
  // An event without a sender passes, as there is nothing to compare groups with.
  return sender == nullptr || BSMessageAreInSameGroup(sender, GetBSObject());
}

bool BasicTrigger::Guard_PlayerEnterActivates(IContext& context, const IEvent& event, const Transition&) {
  // Both conditions must hold. With an empty enter list the opposite guard applies instead: the
  // player is marked as inside, and a one-shot trigger is not used up.
  return Self(context).GroupTestPasses(event) && Self(context).ListHasEntries(kPlayerEnterField);
}

bool BasicTrigger::Guard_PlayerEnterDoesNotActivate(IContext& context, const IEvent& event,
                                                    const Transition& transition) {
  return !Guard_PlayerEnterActivates(context, event, transition);
}

bool BasicTrigger::Guard_PlayerExitActivates(IContext& context, const IEvent& event, const Transition&) {
  return Self(context).GroupTestPasses(event) && Self(context).ListHasEntries(kPlayerExitField);
}

bool BasicTrigger::Guard_PlayerExitDoesNotActivate(IContext& context, const IEvent& event,
                                                   const Transition& transition) {
  return !Guard_PlayerExitActivates(context, event, transition);
}

bool BasicTrigger::Guard_NPCEnterActivates(IContext& context, const IEvent& event, const Transition&) {
  // When this fails, no other entry takes the event and the trigger stays as it is.
  return Self(context).GroupTestPasses(event) && Self(context).ListHasEntries(kNpcEnterField);
}

bool BasicTrigger::Guard_NPCExitActivates(IContext& context, const IEvent& event, const Transition&) {
  return Self(context).GroupTestPasses(event) && Self(context).ListHasEntries(kNpcExitField);
}

bool BasicTrigger::Guard_CanActivatePlayerInside(IContext& context, const IEvent&, const Transition&) {
  // No group test here: the event is an "Enable" message, which has no tracked object to compare.
  return Self(context).m_playerInside && Self(context).ListHasEntries(kPlayerEnterField);
}

bool BasicTrigger::Guard_CanActivatePlayerOutside(IContext& context, const IEvent& event,
                                                  const Transition& transition) {
  return !Guard_CanActivatePlayerInside(context, event, transition);
}

bool BasicTrigger::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) {
  return Self(context).GetProperty().GetBool(kOneShotField);
}

bool BasicTrigger::Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition) {
  return !Guard_IsOneShot(context, event, transition);
}

// ---------------------------------------------------------------- actions

void BasicTrigger::SendList(uint32_t listField, const IEvent& event) {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  const FlexProp& property = GetProperty();
  // All four lists go to the same broadcast groups. The sender and data of the event are passed
  // along, so a receiver such as AreaTriggeredEffect can find the node that entered. When "Enable"
  // caused the send, there is no sender and the data is that of the "Enable" message, not the
  // player's node.
  BSSendMessagesToGroups(*object, property.GetList(listField), property.GetList(BSObject::kBroadcastGroupsField),
                         EventSender(event), EventData(event));
}

void BasicTrigger::Action_PlacePlayerInside(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_playerInside = true;
}

void BasicTrigger::Action_PlacePlayerOutside(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_playerInside = false;
}

void BasicTrigger::Action_SendPlayerEnterMessage(IContext& context, const IEvent& event, const Transition&) {
  // Needed on the enter path, where Action_PlacePlayerInside does not run; on the "Enable" path
  // the flag is already true. It is set before the list goes out, so a message that comes back
  // meets the current value.
  Self(context).m_playerInside = true;
  Self(context).SendList(kPlayerEnterField, event);
}

void BasicTrigger::Action_SendPlayerExitMessage(IContext& context, const IEvent& event, const Transition&) {
  // Cleared before the send for the same reason: a "Disable" then "Enable" set off by these
  // messages must not take the player for still inside.
  Self(context).m_playerInside = false;
  Self(context).SendList(kPlayerExitField, event);
}

void BasicTrigger::Action_SendNPCEnterMessage(IContext& context, const IEvent& event, const Transition&) {
  Self(context).SendList(kNpcEnterField, event);
}

void BasicTrigger::Action_SendNPCExitMessage(IContext& context, const IEvent& event, const Transition&) {
  Self(context).SendList(kNpcExitField, event);
}

// Entering SentMessages moves straight on, inside the firing transition, so that the
// messages its action then sends find the trigger in its next state.
void BasicTrigger::Action_Transition(IContext& context, const IEvent&, const Transition&) {
  SimpleEvent next(kTransitionEvent);
  // This call is nested in the transition that entered SentMessages. The guards of that state's
  // table then choose by the one-shot field, so the trigger does not rest in SentMessages.
  Self(context).HandleEventOrMessage(next);
}

// ---------------------------------------------------------------- checkpoints

bool BasicTrigger::HandleEventOrMessage(IEvent& event) {
  // The values are read before the base class looks for a transition, so any table lookup for this
  // event uses the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

int BasicTrigger::GetStateIndex() const { return LeanStateMachine::IndexInTable(GetState(), kBasicTriggerStates); }

void BasicTrigger::SaveState() {
  // The command comes first so that a restore can find the trigger by its index; the state and
  // then the flag follow, in the order ReadCheckpoint expects.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  // Written from a local because SerializeValue takes a variable it can also fill: the same call
  // reads the value back in ReadCheckpoint.
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(m_playerInside);
}

void BasicTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names none of the states leaves the current one; the flag is read
// all the same, so the objects after this one read their own values.
void BasicTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool playerInside = m_playerInside;
  g_GameSettings.SerializeValue(playerInside);
  // The state is set directly rather than through a transition, so none of the sending actions in
  // the tables run and a restored trigger does not repeat its messages.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kBasicTriggerStates)) SetState(saved);
  m_playerInside = playerInside;
}

ICheckpointable* BasicTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<BasicTrigger>(index, kClassId);
}
