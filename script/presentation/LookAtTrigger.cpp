/*
 * Offers a look-at target to the controller and takes it back, with two level-start signals to set
 * it up. The ScriptEvent one moves Uninitialized to Inactive and sends the trigger an Activate;
 * the ScriptMessage one, heard only in Active, builds m_target and adds it to the controller. The
 * controller is given the object held inside m_target, so each path that ends the offer goes
 * through WithdrawTarget. On restore the checkpoint is read first, and the machine then handles
 * the event in the restored state.
 */
#include "script/presentation/LookAtTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition LookAtTrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// A restore row leads back to its own state, because ReadCheckpoint has already set the saved one;
// the row is there to run the action.
const LeanStateMachine::Transition LookAtTrigger::s_uninitializedTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_Setup},
    {ScriptEvent::kRestore, nullptr, &s_state_Uninitialized, &Action_RestoreState},
    {},
};

const LeanStateMachine::Transition LookAtTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {ScriptEvent::kRestore, nullptr, &s_state_Inactive, &Action_RestoreState},
    {},
};

const LeanStateMachine::Transition LookAtTrigger::s_activeTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_PostLevelStartSetup},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptEvent::kRestore, nullptr, &s_state_Active, &Action_RestoreState},
    {},
};

const LeanStateMachine::State LookAtTrigger::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State LookAtTrigger::s_state_Uninitialized{"Uninitialized", &s_state_Listening, nullptr,
                                                                   s_uninitializedTransitions};
const LeanStateMachine::State LookAtTrigger::s_state_Inactive{"Inactive", &s_state_Listening, nullptr,
                                                              s_inactiveTransitions};
const LeanStateMachine::State LookAtTrigger::s_state_Active{"Active", &s_state_Listening, nullptr,
                                                            s_activeTransitions};
const LeanStateMachine::State LookAtTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr,
                                                          &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kLookAtTriggerStates[] = {&LookAtTrigger::s_state_Listening,
                                                  &LookAtTrigger::s_state_Uninitialized,
                                                  &LookAtTrigger::s_state_Inactive, &LookAtTrigger::s_state_Active,
                                                  &LookAtTrigger::s_state_Deaf};

CinematicTools::LookAtController* Controller() { return CinematicTools::LookAtController::m_pLookAtController; }

}  // namespace

void LookAtTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &LookAtTriggerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool LookAtTrigger::LookAtTriggerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    LookAtTrigger* trigger = new LookAtTrigger(object);
    if (trigger == nullptr) return false;
    object->AddStateMachine(trigger);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    LookAtTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    // Taken off the object before the delete, so the object is not left with a pointer to freed
    // memory.
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

LookAtTrigger* LookAtTrigger::Of(BSObject* object) { return LSMContextBase::Of<LookAtTrigger>(object, kClassId); }

LookAtTrigger::LookAtTrigger(BSObject* object) : LSMContextBase(object) {
  // Set before the trigger joins the receivers, so the first event already finds a state.
  SetState(&s_state_Uninitialized);
  EventReceivers::Add(*this);
}

LookAtTrigger::~LookAtTrigger() {
  WithdrawTarget();
  EventReceivers::Remove(*this);
}

// The controller never touches a removed target again, so it may go.
void LookAtTrigger::WithdrawTarget() {
  if (!m_target) return;
  if (CinematicTools::LookAtController* controller = Controller()) controller->Remove(*m_target);
  m_target.reset();
}

// ---------------------------------------------------------------- actions

void LookAtTrigger::Action_Setup(IContext& context, const IEvent&, const Transition&) {
  SimpleEvent activate(ScriptMessage::kActivate);
  // Inactive has a row for Activate and Uninitialized has none, so this relies on the new state
  // being set before the action runs.
  Self(context).HandleEventOrMessage(activate);
}

// A target the player has already looked at (a restored used flag) is not offered
// again.
void LookAtTrigger::Action_PostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  LookAtTrigger& self = Self(context);
  const TriggerObject* trigger = self.GetTrigger();
  if (trigger == nullptr || self.m_used) return;
  // On a second level-start message, emplace would otherwise destroy a target that had not been
  // removed from the controller.
  self.WithdrawTarget();
  self.m_target.emplace(*trigger, self.m_used);
  // With no controller the target is still built, and GetTarget returns it.
  if (CinematicTools::LookAtController* controller = Controller()) controller->Add(*self.m_target);
}

void LookAtTrigger::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).WithdrawTarget();
}

// The checkpoint was read before the machine heard the event.
void LookAtTrigger::Action_RestoreState(IContext& context, const IEvent&, const Transition&) {
  LookAtTrigger& self = Self(context);
  if (self.m_used) self.WithdrawTarget();
}

// Runs on entering Deaf. The destructor repeats both steps later, so each has to accept a trigger
// that is already out.
void LookAtTrigger::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  LookAtTrigger& self = Self(context);
  EventReceivers::Remove(self);
  self.WithdrawTarget();
}

// ---------------------------------------------------------------- checkpoints

bool LookAtTrigger::HandleEventOrMessage(IEvent& event) {
  // Reading first decides which rows answer: an Uninitialized trigger with a saved Active runs
  // Active's restore row.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

// The order is the format: the command, the state as 32 bits, then the used flag. ReadCheckpoint
// takes the last two in the same order, so a change here needs the same change there.
void LookAtTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kLookAtTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  bool used = m_used;
  g_GameSettings.SerializeValue(used);
}

void LookAtTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

void LookAtTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool used = false;
  g_GameSettings.SerializeValue(used);
  // Both values are read and the flag is kept before the state is checked, so an unknown state
  // number loses only the state.
  m_used = used;
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kLookAtTriggerStates);
  if (saved == nullptr) return;
  SetState(saved);
  // SetState does not run the enter callback and Deaf has no restore row, so the work of
  // Action_DisablePermanently is done here.
  if (saved == &s_state_Deaf) {
    EventReceivers::Remove(*this);
    WithdrawTarget();
  }
}

ICheckpointable* LookAtTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<LookAtTrigger>(index, kClassId);
}
