/*
 * Waits a duration, sends the end messages and repeats as often as the record asks. The
 * level-start event runs Setup, which reads the record and may start the timer at once. Start arms
 * the frame timer, whose kTimer event comes back through the Started table to CheckForComplete;
 * that either arms the next cycle or sends the timer its own kTimerCycleFinished, which picks the
 * final state. A checkpoint stores four values that SaveState and ReadCheckpoint must handle in
 * the same order.
 */
#include "script/triggers/BasicTimer.h"

#include <cmath>
#include <cstring>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/IAvatarContext.h"
#include "script/triggers/LocalPlayer.h"
#include "script/triggers/LogicTriggerFields.h"
#include "script/triggers/PropertyNumbers.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition BasicTimer::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// Neither this table nor the parent's takes kStartTimer, so a start message that arrives before
// the level-start event is ignored.
const LeanStateMachine::Transition BasicTimer::s_uninitializedTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Stopped, &Action_Setup},
    {},
};

const LeanStateMachine::Transition BasicTimer::s_stoppedTransitions[] = {
    {ScriptMessage::kStartTimer, nullptr, &s_state_Started, &Action_Start},
    {},
};

// A start message is missing here, so it does not restart a running timer. The two
// kTimerCycleFinished entries have opposite guards, so exactly one of them applies.
const LeanStateMachine::Transition BasicTimer::s_startedTransitions[] = {
    {ScriptMessage::kStopTimer, nullptr, &s_state_Stopped, &Action_Stop},
    {ScriptEvent::kTimer, nullptr, &s_state_Started, &Action_CheckForComplete},
    {ScriptMessage::kLevelStart, nullptr, &s_state_Started, &Action_PostLevelStartSetup},
    {ScriptMessage::kTimerCycleFinished, &Guard_IsOneShot, &s_state_Deaf, nullptr},
    {ScriptMessage::kTimerCycleFinished, &Guard_IsNotOneShot, &s_state_Stopped, nullptr},
    {},
};

const LeanStateMachine::State BasicTimer::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State BasicTimer::s_state_Uninitialized{
    "Uninitialized", &s_state_Listening, nullptr, s_uninitializedTransitions, nullptr, &Action_Reset};
const LeanStateMachine::State BasicTimer::s_state_Stopped{"Stopped", &s_state_Listening, nullptr,
                                                          s_stoppedTransitions};
const LeanStateMachine::State BasicTimer::s_state_Started{"Started", &s_state_Listening, nullptr,
                                                          s_startedTransitions};
const LeanStateMachine::State BasicTimer::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kBasicTimerStates[] = {&BasicTimer::s_state_Listening, &BasicTimer::s_state_Uninitialized,
                                                  &BasicTimer::s_state_Stopped, &BasicTimer::s_state_Started,
                                                  &BasicTimer::s_state_Deaf};

// A repeat cycle waits at least one frame: cycles of no time would otherwise follow one
// another inside one call, as deep as the repeat count.
constexpr float kShortestRepeatFrames = 1.0f;

}  // namespace

void BasicTimer::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &BasicTimerLifeManager, BSObject::kScriptObject);
  static BSObjectClassInfo s_secondKey(kSecondClassKey, &BasicTimerLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool BasicTimer::BasicTimerLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    BasicTimer* timer = new BasicTimer(object);
    if (timer == nullptr) return false;
    object->AddStateMachine(timer);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    BasicTimer* timer = Of(object);
    if (timer == nullptr) return true;
    object->RemoveStateMachine(timer);
    delete timer;
  }
  return true;
}

BasicTimer* BasicTimer::Of(BSObject* object) {
  if (object == nullptr) return nullptr;
  // An object may carry either class key, so the lookup must use the one this object has.
  if (object->GetClassId() == kSecondClassKey) return LSMContextBase::Of<BasicTimer>(object, kSecondClassKey);
  return LSMContextBase::Of<BasicTimer>(object, kClassId);
}

BasicTimer::BasicTimer(BSObject* object) : LSMContextBase(object) {
  m_timer.Cancel();
  SetState(&s_state_Uninitialized);
  EventReceivers::Add(*this);
}

BasicTimer::~BasicTimer() {
  // The frame timer holds this object as its receiver; left armed, it would fire at freed memory.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

// ---------------------------------------------------------------- operations

// The whole-seconds field wins whenever the record has it, even at 0.
void BasicTimer::Setup() {
  const FlexProp& property = GetProperty();
  m_repeatCount = property.GetInt(LogicTriggerField::kTimerRepeatCount);
  const TriggerObject* trigger = GetTrigger();
  // The presence of the field is tested, not its value: whole seconds of 0 beside seconds of 2.5
  // give a duration of 0. Without a trigger the seconds field is read.
  m_duration = trigger != nullptr && trigger->HasField(LogicTriggerField::kTimerWholeSeconds)
                   ? static_cast<float>(property.GetInt(LogicTriggerField::kTimerWholeSeconds))
                   : property.GetFloat(LogicTriggerField::kTimerSeconds);
  if (trigger != nullptr && !trigger->HasField(LogicTriggerField::kTimerWholeSeconds) &&
      HoldsNoNumber(property, LogicTriggerField::kTimerSeconds)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BasicTimer %s: its duration is not a number; it counts 0 s.\n", GetName());
  }
  // At 59.94 frames a second, 0.01 s is about 0.6 of a frame, so each repeat waits a full frame
  // instead. The first cycle is not lengthened. A negative duration is reported here too.
  if (m_repeatCount > 0 && m_duration * kTicksPerSecond < kShortestRepeatFrames) {
    PRINT_string(PRINT_CHANNEL_ALERT, "BasicTimer %s: a duration of %g s is shorter than a frame; its %d repeats "
                 "wait a frame each.\n", GetName(), static_cast<double>(m_duration), m_repeatCount);
  }
  if (property.GetBool(LogicTriggerField::kStartEnabled)) {
    // The start goes through the state machine rather than straight to Start, so the state changes
    // along with it. The machine is already in Stopped while this action runs, and only that
    // state's table takes the message.
    SimpleEvent start(ScriptMessage::kStartTimer);
    HandleEventOrMessage(start);
  }
}

// A delay of no time fires inside Reset, before the HUD is told.
void BasicTimer::Arm(float frames) { m_timer.Reset(frames, ScriptEvent::kTimer, this); }

void BasicTimer::Start() {
  Arm(m_duration * kTicksPerSecond);
  AddHudTimer();
}

void BasicTimer::AddHudTimer() {
  if (!GetProperty().GetBool(LogicTriggerField::kTimerShowOnHud)) return;
  // The HUD is given seconds, while the frame timer is given frames. Without a local player the
  // timer simply runs unseen.
  if (IAvatarContext* player = SceneLocalPlayer()) player->SetHudTimer(m_duration);
}

void BasicTimer::Stop() {
  m_timer.Cancel();
  if (!GetProperty().GetBool(LogicTriggerField::kTimerShowOnHud)) return;
  if (IAvatarContext* player = SceneLocalPlayer()) player->SetHudTimer(0.0f);
}

void BasicTimer::SendEndMessages() {
  BSObject* object = GetBSObject();
  if (object == nullptr) return;
  BSSendMessagesToGroups(*object, GetProperty().GetList(LogicTriggerField::kTimerEndMessages),
                         GetProperty().GetList(LogicTriggerField::kTimerEndGroups), nullptr, nullptr);
}

void BasicTimer::FinishCycle() {
  SimpleEvent finished(ScriptMessage::kTimerCycleFinished);
  HandleEventOrMessage(finished);
}

// Repeat count N: the end messages go out N + 1 times, a duration apart. Without
// repeats the state changes after the messages; on a repeating timer's last cycle
// before them.
void BasicTimer::CheckForComplete() {
  // The messages go out while the timer is still in Started, so a start message that comes
  // straight back from them is ignored.
  if (m_repeatCount == 0) {
    SendEndMessages();
    FinishCycle();
    return;
  }
  // With a repeat count of 2 the count goes 1, 2, 3: the first two ends arm another cycle and the
  // third finishes, which makes three sends. A negative count finishes at the first end, with one
  // send.
  ++m_cycles;
  if (m_cycles <= m_repeatCount) {
    // The next cycle is armed before the messages go out, so a stop message that they bring back
    // cancels it instead of being undone by a later Arm.
    Arm(std::fmax(m_duration * kTicksPerSecond, kShortestRepeatFrames));
    AddHudTimer();
    SendEndMessages();
    return;
  }
  // Here the state has changed before the messages go out, so a start message that comes straight
  // back finds the timer in Stopped and is taken, unless it is one shot and already in Deaf.
  FinishCycle();
  SendEndMessages();
}

void BasicTimer::Action_Reset(IContext& context, const IEvent&, const Transition&) {
  Self(context).m_duration = 0.0f;
  Self(context).m_timer.Cancel();
}

void BasicTimer::Action_Setup(IContext& context, const IEvent&, const Transition&) { Self(context).Setup(); }

void BasicTimer::Action_Start(IContext& context, const IEvent&, const Transition&) { Self(context).Start(); }

void BasicTimer::Action_Stop(IContext& context, const IEvent&, const Transition&) { Self(context).Stop(); }

void BasicTimer::Action_CheckForComplete(IContext& context, const IEvent&, const Transition&) {
  Self(context).CheckForComplete();
}

// After a restart the HUD shows the full duration again; the frame timer runs on.
void BasicTimer::Action_PostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  Self(context).AddHudTimer();
}

void BasicTimer::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  // The frame timer is not cancelled here; if it was armed, its event finds no transition in Deaf
  // and does nothing.
  EventReceivers::Remove(Self(context));
}

bool BasicTimer::Guard_IsOneShot(IContext& context, const IEvent&, const Transition&) {
  return Self(context).GetProperty().GetBool(LogicTriggerField::kOneShot);
}

bool BasicTimer::Guard_IsNotOneShot(IContext& context, const IEvent& event, const Transition& transition) {
  return !Guard_IsOneShot(context, event, transition);
}

// ---------------------------------------------------------------- checkpoints

bool BasicTimer::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void BasicTimer::SaveState() {
  // The command goes first: its handler id and trigger index are what lead a restore back to this
  // timer through FindByTriggerIndex.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The state is stored as an index into kBasicTimerStates, so reordering that table changes what
  // existing checkpoints mean.
  int state = LeanStateMachine::IndexInTable(GetState(), kBasicTimerStates);
  g_GameSettings.SerializeValue(state, 32);
  int cycles = m_cycles;
  g_GameSettings.SerializeValue(cycles, 32);
  float remaining = m_timer.GetTimeLeft();
  g_GameSettings.SerializeValue(remaining);
  // Saved apart from the time left, because 0 frames left can belong to a timer about to fire or
  // to one that is not armed.
  bool running = m_timer.IsArmed();
  g_GameSettings.SerializeValue(running);
}

void BasicTimer::RestoreState(const Command& command) {
  // The event takes a pointer to a command it may change, so it gets a copy of the const one.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A running timer resumes with its saved frames (none left: it fires at once); a
// stopped one with none left is cancelled; otherwise the frame timer is left alone.
// A non-finite saved delay (a damaged checkpoint) counts as none left.
void BasicTimer::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  int cycles = 0;
  g_GameSettings.SerializeValue(cycles, 32);
  float remaining = 0.0f;
  g_GameSettings.SerializeValue(remaining);
  bool running = false;
  g_GameSettings.SerializeValue(running);
  if (!std::isfinite(remaining)) remaining = 0.0f;
  // State and cycles are set before Arm, because with no frames left Arm fires at once and
  // CheckForComplete must then find Started and the saved count. All four values have been read by
  // now, so an unknown state does not shift what the next object reads.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kBasicTimerStates)) SetState(saved);
  m_cycles = cycles;
  if (running) {
    Arm(remaining);
  } else if (remaining <= 0.0f) {
    m_timer.Cancel();
  }
}

ICheckpointable* BasicTimer::FindByTriggerIndex(int32_t index) {
  // The global function is meant, not the member of the same name; an index without a trigger ends
  // in a null result.
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}
