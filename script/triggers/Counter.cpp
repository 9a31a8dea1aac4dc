/*
 * Counts kCounterIncrement and kCounterDecrement messages and sends a list of messages when the
 * count equals the target in its property record. Each step changes m_count, announces itself to
 * the counter's own groups, then calls CheckIfReachedTarget, which either shows the prompt or
 * sends the messages, sets the count to 0 and, unless m_repeat is set, sends itself
 * kDisablePermanently. The target is announced on construction and again on kCounterTargetRequest.
 * Checkpoints carry the state, count and target, of which the state and count are restored.
 */
#include "script/triggers/Counter.h"

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "game/Services.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

const LeanStateMachine::Transition Counter::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// Increments and decrements have no row here, so those arriving while disabled are lost, not saved
// up. Target requests and resets still work.
const LeanStateMachine::Transition Counter::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {ScriptMessage::kCounterTargetRequest, nullptr, &s_state_Disabled, &Action_CounterRequest},
    {ScriptMessage::kReset, nullptr, &s_state_Disabled, &Action_Reset},
    {},
};

const LeanStateMachine::Transition Counter::s_enabledTransitions[] = {
    {ScriptMessage::kCounterIncrement, nullptr, &s_state_Enabled, &Action_Increment},
    {ScriptMessage::kCounterDecrement, nullptr, &s_state_Enabled, &Action_Decrement},
    {ScriptMessage::kCounterTargetRequest, nullptr, &s_state_Enabled, &Action_CounterRequest},
    {ScriptMessage::kReset, nullptr, &s_state_Enabled, &Action_Reset},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

const LeanStateMachine::State Counter::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State Counter::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                        s_disabledTransitions};
const LeanStateMachine::State Counter::s_state_Enabled{"Enabled", &s_state_Listening, nullptr, s_enabledTransitions};
const LeanStateMachine::State Counter::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_DisablePermanently};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kCounterStates[] = {&Counter::s_state_Listening, &Counter::s_state_Disabled,
                                                  &Counter::s_state_Enabled, &Counter::s_state_Deaf};

}  // namespace

void Counter::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CounterLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool Counter::CounterLifeManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    Counter* counter = new Counter(object);
    if (counter == nullptr) return false;
    object->AddStateMachine(counter);
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    Counter* counter = Of(object);
    if (counter == nullptr) return true;
    object->RemoveStateMachine(counter);
    delete counter;
  }
  return true;
}

Counter* Counter::Of(BSObject* object) { return LSMContextBase::Of<Counter>(object, kClassId); }

int32_t Counter::GetTarget() const { return GetProperty().GetInt(LogicTriggerField::kCounterTarget); }

Counter::Counter(BSObject* object) : LSMContextBase(object) {
  // The kEnable sent below needs a current state with a row for it, and Disabled is the one that
  // has it.
  SetState(&s_state_Disabled);
  EventReceivers::Add(*this);
  const FlexProp& property = GetProperty();
  m_repeat = property.GetBool(LogicTriggerField::kCounterRepeat);
  m_promptText = property.GetString(LogicTriggerField::kCounterPrompt);
  if (property.GetBool(LogicTriggerField::kStartEnabled)) {
    SimpleEvent enable(ScriptMessage::kEnable);
    HandleEventOrMessage(enable);
  }
  // Announced even when the counter starts Disabled. A listener that misses it can ask with
  // kCounterTargetRequest.
  CounterRequest();
}

Counter::~Counter() { EventReceivers::Remove(*this); }

// ---------------------------------------------------------------- operations

void Counter::AnnounceToOwnGroups(uint32_t message, void* data) {
  const FlexPropList groups = GetProperty().GetList(BSObject::kBroadcastGroupsField);
  // A group listed twice is sent the message twice, and an empty list sends nothing.
  for (uint32_t i = 0; i < groups.GetCount(); ++i) {
    BSSendMessageToGroup(groups.Get(i), message, GetBSObject(), GetTrigger(), nullptr, data);
  }
}

void Counter::Increment() {
  ++m_count;
  // Announced before the target is checked, so the step is sent ahead of the reached messages.
  // With target 3 and count 2, the count becomes 3, the step is announced, the reached messages go
  // out and the count returns to 0.
  AnnounceToOwnGroups(ScriptMessage::kCounterIncremented, nullptr);
  CheckIfReachedTarget();
}

// The count may go below 0.
void Counter::Decrement() {
  // A step down can reach the target too: with target 0 and count 1 this sends the reached
  // messages. A new counter with target 0 does not fire by itself, since the check only runs after
  // a step.
  --m_count;
  AnnounceToOwnGroups(ScriptMessage::kCounterDecremented, nullptr);
  CheckIfReachedTarget();
}

// The target as the record holds it, not as a checkpoint restored it.
void Counter::CounterRequest() {
  int32_t target = GetProperty().GetInt(LogicTriggerField::kCounterTarget);
  // Passes the address of a local, so a receiver must not keep the pointer after the call.
  AnnounceToOwnGroups(ScriptMessage::kCounterTarget, &target);
}

bool Counter::CheckIfReachedTarget() {
  // Tests for equality, not for at least: with target 3 and a restored count of 5, increments move
  // further away, while two decrements reach it.
  if (m_count != GetTarget()) {
    ShowPrompt();
    return false;
  }
  // Without an object no messages go out, but the count still returns to 0 and the m_repeat test
  // still applies.
  if (BSObject* object = GetBSObject()) {
    BSSendMessagesToGroups(*object, GetProperty().GetList(LogicTriggerField::kCounterReachedMessages),
                           GetProperty().GetList(LogicTriggerField::kCounterReachedGroups), nullptr, nullptr);
  }
  // A repeating counter needs this to start its next round; left at the target, the next increment
  // would step past it.
  m_count = 0;
  if (!m_repeat) {
    // Enabled has no row for this message, so the one in its parent Listening takes it.
    SimpleEvent deaf(ScriptMessage::kDisablePermanently);
    HandleEventOrMessage(deaf);
  }
  return true;
}

// The prompt key names the text by its CRC-32; an empty key or a text the string
// tables lack shows nothing.
void Counter::ShowPrompt() const {
  if (m_promptText == nullptr || m_promptText[0] == '\0') return;
  const char* text = System::StringTable::Find(ZQ::CRC32::CalcString(m_promptText));
  const kestrel::game::Services& services = kestrel::game::g_services;
  if (text == nullptr || text[0] == '\0' || services.hudTextMessage == nullptr) return;
  services.hudTextMessage(text, 0);
}

void Counter::Action_Increment(IContext& context, const IEvent&, const Transition&) { Self(context).Increment(); }

void Counter::Action_Decrement(IContext& context, const IEvent&, const Transition&) { Self(context).Decrement(); }

void Counter::Action_CounterRequest(IContext& context, const IEvent&, const Transition&) {
  Self(context).CounterRequest();
}

// Changes the count silently: no announcement, no prompt and no target check, so a reset does not
// reach a target of 0.
void Counter::Action_Reset(IContext& context, const IEvent&, const Transition&) { Self(context).m_count = 0; }

// Deaf hears no group message any more.
void Counter::Action_DisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Self(context));
}

// ---------------------------------------------------------------- checkpoints

bool Counter::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void Counter::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // Enabled is index 2, so an enabled counter with count 2 and target 3 writes 2, 2, 3.
  // ReadCheckpoint must read the three words in this order.
  int state = LeanStateMachine::IndexInTable(GetState(), kCounterStates);
  g_GameSettings.SerializeValue(state, 32);
  int count = m_count;
  g_GameSettings.SerializeValue(count, 32);
  int target = GetTarget();
  g_GameSettings.SerializeValue(target, 32);
}

void Counter::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A restored Deaf counter stays filed with the event receivers: Deaf has no
// transitions, so it ignores what it hears. A state word that names no state leaves
// the current one; the values are read all the same.
// The stream keeps a slot for the target, which the persistent checkpoint record's layout
// holds; the target itself always comes from the record.
void Counter::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  int count = 0;
  g_GameSettings.SerializeValue(count, 32);
  int target = 0;
  g_GameSettings.SerializeValue(target, 32);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kCounterStates)) SetState(saved);
  // Assigned without a target check or an announcement, so restoring a count sends no messages.
  m_count = count;
}

ICheckpointable* Counter::FindByTriggerIndex(int32_t index) { return OfTrigger<Counter>(index, kClassId); }
