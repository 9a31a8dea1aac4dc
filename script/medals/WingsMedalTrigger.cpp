/*
 * Awards a medal when the player enters one of several volumes in time and makes those volumes act
 * as a group. Each trigger enters itself in a static table when built, if a slot is free, and
 * leaves it when destroyed. Landing and award are both broadcast through that table as ordinary
 * messages, so each listed trigger reacts by its own transition table. Checkpoints hold each
 * trigger's state but not the instance table, which the constructors fill.
 */
#include "script/medals/WingsMedalTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// Compile-time initialisation leaves every slot null before the first trigger can be built.
constinit WingsMedalTrigger* WingsMedalTrigger::sm_instances[kMaxInstances] = {};

// Entry leads directly to the final state and runs the award on the way, so one trigger cannot
// award twice.
const LeanStateMachine::Transition WingsMedalTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_PermanentlyDeactivatedState, &Action_OnPlayerEnter},
    {ScriptMessage::kDisable, nullptr, &s_state_InactiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

// Player entry is missing here, which is what makes a volume worthless after landing. An enable
// message would make it count again.
const LeanStateMachine::Transition WingsMedalTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_ActiveState, nullptr},
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_PermanentlyDeactivatedState, nullptr},
    {},
};

const LeanStateMachine::State WingsMedalTrigger::s_state_ActiveState{"ActiveState", nullptr, nullptr,
                                                                     s_activeTransitions};
const LeanStateMachine::State WingsMedalTrigger::s_state_InactiveState{"InactiveState", nullptr, nullptr,
                                                                       s_inactiveTransitions};
// Has no transitions, so a landing or another trigger's award that arrives later changes nothing.
const LeanStateMachine::State WingsMedalTrigger::s_state_PermanentlyDeactivatedState{"PermanentlyDeactivatedState"};

namespace {

// Checkpoints store a state as its position in this array: 0, 1 or 2. Keep the order so that saved
// numbers still name the same states.
const LeanStateMachine::State* const kWingsMedalTriggerStates[] = {&WingsMedalTrigger::s_state_ActiveState,
                                                  &WingsMedalTrigger::s_state_InactiveState,
                                                  &WingsMedalTrigger::s_state_PermanentlyDeactivatedState};

// Tells every listed trigger the message.
void SendToAll(uint32_t message) {
  // One event object on the stack serves all receivers in turn, so a handler must not keep a
  // pointer to it.
  BSScriptEvent event(message, nullptr, nullptr);
  WingsMedalTrigger::HandleEventOrMessageAll(event);
}

}  // namespace

void WingsMedalTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateWingsMedalTrigger, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void WingsMedalTrigger::CreateWingsMedalTrigger(BSObject* object, bool create) {
  CreateOrDelete<WingsMedalTrigger>(object, create, s_state_ActiveState, kClassId);
}

WingsMedalTrigger* WingsMedalTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<WingsMedalTrigger>(object, kClassId);
}

WingsMedalTrigger::WingsMedalTrigger(BSObject* object) : LSMContextBase(object) {
  for (WingsMedalTrigger*& slot : sm_instances) {
    // A slot freed by a destroyed trigger is reused by the next one built. With no slot free the
    // trigger still works for its own entry but misses the broadcasts.
    if (slot == nullptr) {
      slot = this;
      return;
    }
  }
}

WingsMedalTrigger::~WingsMedalTrigger() {
  // The slot must be emptied before the object is gone, or the next broadcast would call a
  // destroyed trigger.
  RemoveInstance(*this);
  EventReceivers::Remove(*this);
}

// Sends the reversible kDisable, not the permanent stop that follows an award.
void WingsMedalTrigger::OnPlayerHitGround() { SendToAll(ScriptMessage::kDisable); }

// A trigger may leave the table while it handles the event; the walk reads each slot
// as it reaches it.
void WingsMedalTrigger::HandleEventOrMessageAll(IEvent& event) {
  for (WingsMedalTrigger* instance : sm_instances) {
    if (instance != nullptr) instance->HandleEventOrMessage(event);
  }
}

void WingsMedalTrigger::RemoveInstance(WingsMedalTrigger& instance) {
  for (WingsMedalTrigger*& slot : sm_instances) {
    if (slot == &instance) {
      // Empties the slot in place instead of closing the gap, so a broadcast under way neither
      // skips nor repeats the other triggers.
      slot = nullptr;
      return;
    }
  }
}

// The medal, then every wings trigger stops (this one is already stopped).
void WingsMedalTrigger::Action_OnPlayerEnter(IContext&, const IEvent&, const Transition&) {
  g_GameSettings.AwardMedal(kMedal);
  // Both the active and the inactive table list this message, so listed triggers already switched
  // off are stopped for good as well.
  SendToAll(ScriptMessage::kDisablePermanently);
}

// ---------------------------------------------------------------- events and checkpoints

bool WingsMedalTrigger::HandleEventOrMessage(IEvent& event) {
  // No table lists the restore event, so the saved state is applied here and not by a transition.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

int WingsMedalTrigger::GetStateIndex() const {
  return LeanStateMachine::IndexInTable(GetState(), kWingsMedalTriggerStates);
}

void WingsMedalTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  // The command precedes the state word because the restore handler needs its trigger index to
  // find the object that reads the rest.
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

void WingsMedalTrigger::RestoreState(const Command& command) {
  Command copy = command;
  // The event carries the command, but ReadCheckpoint takes the state from g_GameSettings, which
  // must then stand just past this trigger's command.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names none of the states leaves the current one.
void WingsMedalTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  // A saved 1 brings back InactiveState, while a number such as 7 finds no entry and skips
  // SetState.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kWingsMedalTriggerStates)) SetState(saved);
}

ICheckpointable* WingsMedalTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<WingsMedalTrigger>(index, kClassId);
}
