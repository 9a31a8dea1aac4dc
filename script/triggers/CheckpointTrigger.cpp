/*
 * Stores a checkpoint when the player enters a placed volume, with transition tables calling
 * static guards and actions on the trigger. An accepted entry or kActivate runs OnActivate, which
 * sends messages, sets m_activated, disables the trigger and then asks CheckpointMgr to store.
 * Saving writes the state's table index and m_activated to g_GameSettings; restoring comes back as
 * a kRestore event that reads them in the same order. PostRestoreState then goes by m_activated to
 * decide whether the restore messages are sent.
 */
#include "script/triggers/CheckpointTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "script/triggers/LocalPlayer.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition CheckpointTrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

const LeanStateMachine::Transition CheckpointTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

// Both firing rows share one guard and one action, so a script's kActivate behaves just as a
// player's entry does. Disabled has neither row, so entries are dropped there until kEnable.
const LeanStateMachine::Transition CheckpointTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_PlayerIsNotDying, &s_state_Enabled, &Action_OnActivate},
    {ScriptMessage::kActivate, &Guard_PlayerIsNotDying, &s_state_Enabled, &Action_OnActivate},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

const LeanStateMachine::State CheckpointTrigger::s_state_Listening{"Listening", nullptr, nullptr,
                                                                   s_listeningTransitions};
const LeanStateMachine::State CheckpointTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                                  s_disabledTransitions};
const LeanStateMachine::State CheckpointTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                                 s_enabledTransitions, &Action_OnReady};
// Complete has no parent and no transitions, so not even kEnable leads out of it. A restored
// checkpoint still can, because HandleEventOrMessage reads it before the state machine is asked.
const LeanStateMachine::State CheckpointTrigger::s_state_Complete{"Complete"};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kCheckpointTriggerStates[] = {&CheckpointTrigger::s_state_Listening,
                                                  &CheckpointTrigger::s_state_Disabled,
                                                  &CheckpointTrigger::s_state_Enabled,
                                                  &CheckpointTrigger::s_state_Complete};

}  // namespace

void CheckpointTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateCheckpointTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool CheckpointTrigger::CreateCheckpointTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    CheckpointTrigger* trigger = new CheckpointTrigger(object);
    if (trigger == nullptr) return false;
    object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    CheckpointTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    // Taken off the object before the delete, so the object is not left holding a pointer to a
    // freed trigger.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

CheckpointTrigger* CheckpointTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<CheckpointTrigger>(object, kClassId);
}

CheckpointTrigger::CheckpointTrigger(BSObject* object) : LSMContextBase(object) {
  // SetState runs no enter action, so Action_OnReady is not called here and a player already
  // standing in the volume does not set it off. The field is not the kStartEnabled that the
  // compartment trigger and the counter read.
  SetState(GetProperty().GetBool(LogicTriggerField::kCheckpointStartEnabled) ? &s_state_Enabled : &s_state_Disabled);
  EventReceivers::Add(*this);
}

CheckpointTrigger::~CheckpointTrigger() { EventReceivers::Remove(*this); }

// ---------------------------------------------------------------- guards and actions

// Without a local player nobody is dying: a script's "Activate" still stores the
// checkpoint.
bool CheckpointTrigger::Guard_PlayerIsNotDying(IContext&, const IEvent&, const Transition&) {
  const IAvatarContext* player = SceneLocalPlayer();
  return player == nullptr || !player->IsDying();
}

// Entering Enabled (through "Enable") with the player already inside fires at once,
// unless the trigger started enabled.
void CheckpointTrigger::Action_OnReady(IContext& context, const IEvent&, const Transition&) {
  CheckpointTrigger& self = Self(context);
  IAvatarContext* player = SceneLocalPlayer();
  const TriggerObject* trigger = self.GetTrigger();
  if (player == nullptr || trigger == nullptr || player->GetAvatarNode() == nullptr) return;
  // This tests the field, not how the state was entered: a trigger with the field set that is
  // disabled and later enabled again also waits for a fresh entry.
  if (self.GetProperty().GetBool(LogicTriggerField::kCheckpointStartEnabled)) return;
  if (!IsPointInTrigger(*trigger, player->GetAvatarNode()->GetPosition())) return;
  // Sent through the normal entry row, so Guard_PlayerIsNotDying still applies; this method does
  // not test for it.
  SimpleEvent entered(ScriptEvent::kPlayerEnter);
  self.HandleEventOrMessage(entered);
}

void CheckpointTrigger::SendMessages(uint32_t messageListField, uint32_t groupListField) {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  BSSendMessagesToGroups(*object, GetProperty().GetList(messageListField), GetProperty().GetList(groupListField), nullptr,
                         nullptr);
}

// The checkpoint is stored last, so it holds the trigger Disabled and fired.
void CheckpointTrigger::OnActivate() {
  SendMessages(LogicTriggerField::kCheckpointActivateMessages, LogicTriggerField::kCheckpointActivateGroups);
  // SaveState writes this flag, so it must be set before the store, or PostRestoreState would send
  // nothing after a load. Only ReadCheckpoint can clear it: kEnable arms the trigger again but
  // leaves it true.
  m_activated = true;
  SimpleEvent disable(ScriptMessage::kDisable);
  LeanStateMachine::HandleEventOrMessage(disable);
  if (CheckpointMgr* checkpoints = CheckpointMgr::GetSingleton()) checkpoints->StoreCheckpoint();
}

void CheckpointTrigger::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).OnActivate();
}

// ---------------------------------------------------------------- checkpoints

bool CheckpointTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void CheckpointTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // A trigger that has just fired is Disabled, at index 1, so it writes 1 and then true.
  // Reordering the table would make stored checkpoints name other states.
  int state = LeanStateMachine::IndexInTable(GetState(), kCheckpointTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  bool activated = m_activated;
  g_GameSettings.SerializeValue(activated);
}

void CheckpointTrigger::RestoreState(const Command& command) {
  Command copy = command;
  // The event carries the address of the local copy, so no handler may keep the pointer after the
  // call.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

void CheckpointTrigger::PostRestoreState() {
  if (m_activated) SendMessages(LogicTriggerField::kCheckpointRestoreMessages, LogicTriggerField::kCheckpointRestoreGroups);
}

void CheckpointTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool activated = false;
  g_GameSettings.SerializeValue(activated);
  // An index outside the table leaves the current state, while the flag is taken either way. No
  // enter action runs, so restoring Enabled around a player does not fire the trigger.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kCheckpointTriggerStates)) SetState(saved);
  m_activated = activated;
}

ICheckpointable* CheckpointTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<CheckpointTrigger>(index, kClassId);
}
