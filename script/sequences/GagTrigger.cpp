/*
 * Runs a scripted sequence with a placed trigger as its actor, under the control of a small state
 * machine. An incoming event goes through the transition tables, where a guard may veto it, and
 * the chosen transition calls back into the trigger to start, resume or stop the sequence. The
 * sequence calls the actor methods in return: a timed wait arms the timer, whose expiry comes back
 * as an event, and the end of the sequence is fed to the same machine. The guards read m_hasRun,
 * so it has to be set before a completion event is handled.
 */
#include "script/sequences/GagTrigger.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "script/sequences/CScriptedGag.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace Gag {

namespace {

// The downcast holds because these guards and actions appear only in GagTrigger's own tables, so
// the context is a GagTrigger.
GagTrigger& TriggerOf(LeanStateMachine::IContext& context) { return static_cast<GagTrigger&>(context); }

// Each volume or use event has its own row, and the guard lets it through only if the Action
// property names that cause. With Action 3 (kPlayerLeaves), a player who enters fails the test
// against 2 and nothing starts; the same player leaving passes the test against 3. The property is
// read again at each event.
template <int32_t StartedBy>
bool Guard_ActionIs(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  return TriggerOf(context).GetProperty().GetInt(GagTrigger::kActionField) == StartedBy;
}

// True only after the first run, not merely when the flag is set. A run-once trigger that is
// deactivated before it ever ran fails this guard, and if it waits for "Activate" it goes back to
// "Inactive", where it can still be switched on.
bool Guard_IsRunOnce(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  return TriggerOf(context).IsRunOnce();
}

// Sends a repeatable trigger back to "Inactive" after a stop or a completed sequence, so that the
// next "Activate" enters "Active" again and restarts it.
bool Guard_IsNotRunOnceAndWaitMessage(LeanStateMachine::IContext& context, const IEvent&,
                                      const LeanStateMachine::Transition&) {
  const GagTrigger& trigger = TriggerOf(context);
  return trigger.WaitsForActivate() && !trigger.IsRunOnce();
}

bool Guard_IsNotRunOnceAndNotWaitMessage(LeanStateMachine::IContext& context, const IEvent&,
                                         const LeanStateMachine::Transition&) {
  const GagTrigger& trigger = TriggerOf(context);
  return !trigger.WaitsForActivate() || !trigger.IsRunOnce();
}

// Entering "Active" starts the sequence of a trigger that waited for "Activate".
void Enter_Active(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  GagTrigger& trigger = TriggerOf(context);
  if (trigger.WaitsForActivate()) trigger.OnStart();
}

void Action_OnStart(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  TriggerOf(context).OnStart();
}

void Action_StartScriptedGag(LeanStateMachine::IContext& context, const IEvent& event,
                             const LeanStateMachine::Transition&) {
  TriggerOf(context).StartSequenceFromEvent(event);
}

void Action_OnStop(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  TriggerOf(context).StopGag();
}

void Action_OnTimerExpire(LeanStateMachine::IContext& context, const IEvent&, const LeanStateMachine::Transition&) {
  TriggerOf(context).OnTimerExpire();
}

}  // namespace

// Script events and message events carry their payload behind different accessors, so both are
// tried. The payload must point to a readable 32-bit id, because it is dereferenced without a
// check of its type or size.
uint32_t SequenceIdOf(const IEvent& event) {
  const void* data = nullptr;
  if (const BSScriptEvent* script = event.AsBSScriptEvent()) data = script->GetPayload();
  else if (const BSMessageEvent* message = event.AsBSMessageEvent()) data = message->GetPayload();
  return data != nullptr ? *static_cast<const uint32_t*>(data) : 0;
}

// ---- State table ------------------------------------------------------------------------

const LeanStateMachine::Transition GagTrigger::s_allStatesTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Complete, nullptr},
    {},
};

// Volume, use and start-sequence events have no row here, so a trigger waiting for "Activate"
// ignores them.
const LeanStateMachine::Transition GagTrigger::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, nullptr},
    {},
};

const LeanStateMachine::Transition GagTrigger::s_activeTransitions[] = {
    {ScriptEvent::kPlayerEnter, &Guard_ActionIs<kPlayerEnters>, &s_state_Active, &Action_OnStart},
    {kNpcEnterEvent, &Guard_ActionIs<kNpcEnters>, &s_state_Active, &Action_OnStart},
    {ScriptEvent::kPlayerLeave, &Guard_ActionIs<kPlayerLeaves>, &s_state_Active, &Action_OnStart},
    {kNpcLeaveEvent, &Guard_ActionIs<kNpcLeaves>, &s_state_Active, &Action_OnStart},
    {kPlayerUseEvent, &Guard_ActionIs<kPlayerUses>, &s_state_Active, &Action_OnStart},
    {ScriptMessage::kStartScriptedGag, nullptr, &s_state_Active, &Action_StartScriptedGag},
    {ScriptMessage::kDeactivate, &Guard_IsRunOnce, &s_state_Done, &Action_OnStop},
    {ScriptMessage::kDeactivate, &Guard_IsNotRunOnceAndWaitMessage, &s_state_Inactive, &Action_OnStop},
    {ScriptMessage::kDeactivate, &Guard_IsNotRunOnceAndNotWaitMessage, &s_state_Active, &Action_OnStop},
    {ScriptMessage::kScriptedGagComplete, &Guard_IsRunOnce, &s_state_Done, nullptr},
    {ScriptMessage::kScriptedGagComplete, &Guard_IsNotRunOnceAndWaitMessage, &s_state_Inactive, nullptr},
    {ScriptMessage::kWaitTimerExpired, nullptr, &s_state_Active, &Action_OnTimerExpire},
    {},
};

// A run-once trigger is already in this state while its sequence still plays. Without the timer
// row, the first timed wait of that sequence would never resume.
const LeanStateMachine::Transition GagTrigger::s_doneTransitions[] = {
    {ScriptMessage::kWaitTimerExpired, nullptr, &s_state_Done, &Action_OnTimerExpire},
    {},
};

const LeanStateMachine::State GagTrigger::s_state_AllStates{"AllStates", nullptr, nullptr, s_allStatesTransitions};
const LeanStateMachine::State GagTrigger::s_state_Inactive{"Inactive", &s_state_AllStates, nullptr,
                                                           s_inactiveTransitions};
const LeanStateMachine::State GagTrigger::s_state_Active{"Active", &s_state_AllStates, nullptr, s_activeTransitions,
                                                         &Enter_Active};
const LeanStateMachine::State GagTrigger::s_state_Done{"Done", &s_state_AllStates, nullptr, s_doneTransitions};
// With neither a parent nor transitions, no event leads out of this state; only a restored
// checkpoint sets another one.
const LeanStateMachine::State GagTrigger::s_state_Complete{"Complete"};

namespace {

// The position in this array is the state number written to checkpoints, so reordering the entries
// would change what a saved number means. "AllStates" is left out because it serves only as a
// parent.
const LeanStateMachine::State* const kGagTriggerStates[] = {&GagTrigger::s_state_Inactive, &GagTrigger::s_state_Active,
                                                  &GagTrigger::s_state_Done, &GagTrigger::s_state_Complete};

}  // namespace

// ---- Class --------------------------------------------------------------------------------

void GagTrigger::InitClass() {
  // The function-local static registers the class once, on the first call. The restore handler
  // lets a checkpoint command find its trigger again by the index that SaveState stored.
  static BSObjectClassInfo s_info(kClassId, &CreateGagTrigger, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void GagTrigger::CreateGagTrigger(BSObject* object, bool create) {
  if (object == nullptr) return;
  if (create) {
    auto* trigger = new GagTrigger(object);
    if (trigger != nullptr) object->AddStateMachine(trigger);
    return;
  }
  // The machine is looked up by class id and taken off the object before it is deleted, so the
  // object does not keep a pointer to freed memory. An object without this machine is left alone.
  GagTrigger* trigger = Of(object);
  if (trigger == nullptr) return;
  object->RemoveStateMachine(trigger);
  delete trigger;
}

GagTrigger* GagTrigger::Of(BSObject* object) { return LSMContextBase::Of<GagTrigger>(object, kClassId); }

ICheckpointable* GagTrigger::FindByTriggerIndex(int32_t index) { return OfTrigger<GagTrigger>(index, kClassId); }

GagTrigger::GagTrigger(BSObject* object) : LSMContextBase(object) {
  SetState(WaitsForActivate() ? &s_state_Inactive : &s_state_Active);
  EventReceivers::Add(*this);
}

// The timer was armed with this trigger as its receiver, and the receiver list holds it too; both
// links must go before the object does.
GagTrigger::~GagTrigger() {
  m_waitTimer.Cancel();
  EventReceivers::Remove(*this);
}

bool GagTrigger::IsRunOnce() const { return GetProperty().GetBool(kRunOnceField) && m_hasRun; }

bool GagTrigger::WaitsForActivate() const { return GetProperty().GetBool(kWaitField); }

// ---- Actions ------------------------------------------------------------------------------

void GagTrigger::OnStart() {
  m_actionIndex = 0;
  // Must precede the completion event below: Guard_IsRunOnce tests this flag, and without it the
  // event would not lead to "Done".
  m_hasRun = true;
  if (GetProperty().GetBool(kRunOnceField)) {
    BSScriptEvent complete(ScriptMessage::kScriptedGagComplete, nullptr, nullptr);
    LeanStateMachine::HandleEventOrMessage(complete);
  }
  // Started last, so a run-once trigger has handled its completion event before the first action
  // runs. When the sequence really ends, GagComplete sends the same event again, and "Done" has no
  // row for it.
  CScriptedGag::StartGag(*this, GetProperty().GetString(kSequenceField), 0);
}

// Leaves m_hasRun alone, unlike OnStart. A run-once trigger started only by this message therefore
// does not count as run: when the sequence completes, Guard_IsRunOnce fails and the trigger stays
// available.
void GagTrigger::StartSequenceFromEvent(const IEvent& event) {
  CScriptedGag::StartGag(*this, static_cast<unsigned int>(SequenceIdOf(event)), 0);
}

// The timer can run out with no sequence current, for example after a restore, which rearms the
// timer but drops the sequence.
void GagTrigger::OnTimerExpire() {
  if (m_pCurrentGag != nullptr) m_pCurrentGag->NextAction(*this, m_actionIndex);
}

void GagTrigger::StopGag() {
  EndGag();
  // A wait left armed would expire into whatever sequence is started next and push it on too
  // early.
  m_waitTimer.Cancel();
}

// The outcome depends on the state and flags. A trigger that waits for "Activate" and may repeat
// returns to "Inactive"; one that does not wait and may repeat matches no guard and stays in
// "Active", ready for the next event.
void GagTrigger::GagComplete() {
  BSScriptEvent complete(ScriptMessage::kScriptedGagComplete, nullptr, nullptr);
  LeanStateMachine::HandleEventOrMessage(complete);
}

// Without a trigger object the argument keeps the caller's value, so callers should initialise it
// first.
void GagTrigger::GetPosition(CVector3& position) {
  if (TriggerObject* trigger = GetTrigger()) trigger->GetPosition(position);
}

void GagTrigger::GetMatrix(CMatrix& matrix) {
  if (TriggerObject* trigger = GetTrigger()) trigger->GetMatrix(matrix);
}

void GagTrigger::NextActionDelayed(float delay) {
  // A zero delay calls the sequence directly, inside the caller's own call. Any other value
  // returns at once, and the sequence goes on when the expiry event reaches OnTimerExpire through
  // the "Active" or "Done" table.
  if (delay == 0.0f) {
    if (m_pCurrentGag != nullptr) m_pCurrentGag->NextAction(*this, m_actionIndex);
    return;
  }
  m_waitTimer.Reset(delay, ScriptMessage::kWaitTimerExpired, this);
}

// ---- Events and checkpoints -------------------------------------------------------------------

bool GagTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

int GagTrigger::GetStateIndex() const {
  return LeanStateMachine::IndexInTable(GetState(), kGagTriggerStates);
}

// ReadCheckpoint must read the same values in the same order and width: state in 32 bits, run
// flag, time left. A change here needs the matching change there.
void GagTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
  bool hasRun = m_hasRun;
  g_GameSettings.SerializeValue(hasRun);
  // Zero stands for a disarmed timer, which is why the restore rearms only for values above zero.
  float remaining = m_waitTimer.IsArmed() ? m_waitTimer.GetTimeLeft() : 0.0f;
  g_GameSettings.SerializeValue(remaining);
}

// The data is not read here: the event brings control to HandleEventOrMessage, which calls
// ReadCheckpoint before the state machine sees the event. The command is const, so the event gets
// the address of a local copy.
void GagTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The sequence is not kept: the trigger has none after a restore, and its restarted
// wait timer resumes nothing. A timer saved disarmed (0 left) stays disarmed. A state
// word that names none of the states leaves the current one.
void GagTrigger::ReadCheckpoint() {
  // All three values are read before any is applied, so an unknown state number does not leave the
  // later values unread in the stream.
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool hasRun = false;
  g_GameSettings.SerializeValue(hasRun);
  float remaining = 0.0f;
  g_GameSettings.SerializeValue(remaining);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kGagTriggerStates)) SetState(saved);
  m_hasRun = hasRun;
  EndGag();
  if (remaining > 0.0f) m_waitTimer.Reset(remaining, ScriptMessage::kWaitTimerExpired, this);
}

}  // namespace Gag
