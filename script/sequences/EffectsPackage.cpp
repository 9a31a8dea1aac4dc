/*
 * Runs a placed effects sequence through a small state machine. Events enter by
 * HandleEventOrMessage, the transition tables choose a row, and the row's guard and action call
 * back into the package. Activation leads through OnActivate, at once or after a timer, to
 * OnStart, which executes the mesh actor; the end of the sequence comes back through GagComplete
 * as a message to the same machine. SaveState and ReadCheckpoint share one stream layout and have
 * to change together.
 */
#include "script/sequences/EffectsPackage.h"

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "script/sequences/CScriptedGag.h"
#include "script/sequences/GagTrigger.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/FlexPropDatabase.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

namespace Gag {

namespace {

using Transition = LeanStateMachine::Transition;
using IContext = LeanStateMachine::IContext;

// The downcast holds because the constructor makes the package itself the context of its machine.
EffectsPackage& PackageOf(IContext& context) { return static_cast<EffectsPackage&>(context); }

// This guard and its negation below split one event between two rows, so exactly one row of such a
// pair can apply and their order in the table doesn't matter.
bool PackageGuard_IsRunOnce(IContext& context, const IEvent&, const Transition&) { return PackageOf(context).IsRunOnce(); }
bool PackageGuard_IsNotRunOnce(IContext& context, const IEvent&, const Transition&) {
  return !PackageOf(context).IsRunOnce();
}

void PackageEnter_Active(IContext& context, const IEvent&, const Transition&) { PackageOf(context).OnActivate(); }
void PackageAction_Setup(IContext& context, const IEvent&, const Transition&) { PackageOf(context).Setup(); }
void PackageAction_OnStart(IContext& context, const IEvent&, const Transition&) { PackageOf(context).OnStart(); }
void PackageAction_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  PackageOf(context).OnDeactivate();
}
void PackageAction_OnTimerExpire(IContext& context, const IEvent&, const Transition&) {
  PackageOf(context).OnTimerExpire();
}
void PackageAction_StartScriptedGag(IContext& context, const IEvent& event, const Transition&) {
  CScriptedGag::StartGag(PackageOf(context), static_cast<unsigned int>(SequenceIdOf(event)), 0);
}

// kStartDelayEvent has no row here, so a start delay that runs out after the package was switched
// off doesn't start the sequence.
const Transition kInactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &EffectsPackage::s_state_Inactive, &PackageAction_Setup},
    {ScriptMessage::kActivate, nullptr, &EffectsPackage::s_state_Active, nullptr},
    {EffectsPackage::kSwitchOnEvent, nullptr, &EffectsPackage::s_state_Active, nullptr},
    {ScriptMessage::kStartScriptedGag, nullptr, &EffectsPackage::s_state_Active, &PackageAction_StartScriptedGag},
    {},
};

// The completion rows carry no action, while the switch-off rows run OnDeactivate, so effects
// registered by a sequence that played to its end are not killed by that transition.
const Transition kActiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &EffectsPackage::s_state_Active, &PackageAction_Setup},
    {EffectsPackage::kStartDelayEvent, nullptr, &EffectsPackage::s_state_Active, &PackageAction_OnStart},
    {ScriptMessage::kStartScriptedGag, nullptr, &EffectsPackage::s_state_Active, &PackageAction_StartScriptedGag},
    {ScriptMessage::kScriptedGagComplete, &PackageGuard_IsRunOnce, &EffectsPackage::s_state_Done, nullptr},
    {ScriptMessage::kScriptedGagComplete, &PackageGuard_IsNotRunOnce, &EffectsPackage::s_state_Inactive, nullptr},
    {ScriptMessage::kDeactivate, &PackageGuard_IsNotRunOnce, &EffectsPackage::s_state_Inactive,
     &PackageAction_OnDeactivate},
    {EffectsPackage::kSwitchOffEvent, &PackageGuard_IsNotRunOnce, &EffectsPackage::s_state_Inactive, &PackageAction_OnDeactivate},
    {ScriptMessage::kDeactivate, &PackageGuard_IsRunOnce, &EffectsPackage::s_state_Done, &PackageAction_OnDeactivate},
    {EffectsPackage::kSwitchOffEvent, &PackageGuard_IsRunOnce, &EffectsPackage::s_state_Done, &PackageAction_OnDeactivate},
    {ScriptMessage::kWaitTimerExpired, nullptr, &EffectsPackage::s_state_Active, &PackageAction_OnTimerExpire},
    {},
};

// No row leads out of this state, which is what keeps a run-once package from being switched on
// again. Switching off still runs OnDeactivate, so effects left over from the completed sequence
// can be killed from here.
const Transition kDoneTransitions[] = {
    {ScriptMessage::kWaitTimerExpired, nullptr, &EffectsPackage::s_state_Done, &PackageAction_OnTimerExpire},
    {ScriptMessage::kDeactivate, nullptr, &EffectsPackage::s_state_Done, &PackageAction_OnDeactivate},
    {EffectsPackage::kSwitchOffEvent, nullptr, &EffectsPackage::s_state_Done, &PackageAction_OnDeactivate},
    {},
};

// The sequence and mesh definition id of a package: the base name of its definition.
uint32_t DefinitionId(const BSObject* object) {
  // Works from the object and not from the package, because the constructor needs the id for its
  // MeshActor base before m_object is set.
  const TriggerObject* trigger = object != nullptr ? object->GetTrigger() : nullptr;
  const char* name = trigger != nullptr ? trigger->GetProperty().GetString(EffectsPackage::kDefinitionField) : nullptr;
  return propertydata::GetBaseNameCRC(name);
}

}  // namespace

const LeanStateMachine::State EffectsPackage::s_state_Inactive{"Inactive", nullptr, nullptr, kInactiveTransitions};
const LeanStateMachine::State EffectsPackage::s_state_Active{"Active", nullptr, nullptr, kActiveTransitions,
                                                             &PackageEnter_Active};
const LeanStateMachine::State EffectsPackage::s_state_Done{"Done", nullptr, nullptr, kDoneTransitions};

namespace {

// The position in this table is the number written to checkpoints, so Active is stored as 1.
// Reordering the entries would make existing checkpoints restore the wrong state.
const LeanStateMachine::State* const kEffectsPackageStates[] = {&EffectsPackage::s_state_Inactive, &EffectsPackage::s_state_Active,
                                                  &EffectsPackage::s_state_Done};

}  // namespace

// ---- Class --------------------------------------------------------------------------------

void EffectsPackage::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateEffectsPackage, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void EffectsPackage::CreateEffectsPackage(BSObject* object, bool create) {
  if (object == nullptr) return;
  if (create) {
    auto* package = new EffectsPackage(object);
    if (package != nullptr) object->AddStateMachine(package);
    return;
  }
  EffectsPackage* package = Of(object);
  if (package == nullptr) return;
  // Taken off the object before the delete, so the object is not left holding a pointer to a
  // destroyed machine.
  object->RemoveStateMachine(package);
  delete package;
}

EffectsPackage* EffectsPackage::Of(BSObject* object) {
  // The class id test is what justifies the cast below: an object of this class has in slot 0 the
  // package that CreateEffectsPackage added.
  if (object == nullptr || object->GetClassId() != kClassId) return nullptr;
  return static_cast<EffectsPackage*>(object->GetStateMachine(0));
}

ICheckpointable* EffectsPackage::FindByTriggerIndex(int32_t index) {
  TriggerObject* trigger = ::GetTrigger(index);
  return Of(trigger != nullptr ? trigger->GetBSObject() : nullptr);
}

EffectsPackage::EffectsPackage(BSObject* object)
    : MeshActor::Instance(DefinitionId(object), MeshActor::kAddToScene), m_object(object) {
  m_machine.SetContext(*this);
  // An enabled package begins in Active, whose kLevelStart row runs Setup and so starts the
  // sequence or its delay.
  m_machine.SetState(GetFlexProp().GetBool(kStartEnabledField) ? &s_state_Active : &s_state_Inactive);
  Link(GetGagId());
  if (TriggerObject* trigger = GetTrigger()) {
    CMatrix matrix(true);
    trigger->GetMatrix(matrix);
    SetTMLocalToWorld(matrix);
  }
  // Joining the receivers comes last, so that no event reaches a package whose state and matrix
  // are not yet set.
  EventReceivers::Add(*this);
}

EffectsPackage::~EffectsPackage() { EventReceivers::Remove(*this); }

TriggerObject* EffectsPackage::GetTrigger() const { return m_object != nullptr ? m_object->GetTrigger() : nullptr; }

const FlexProp& EffectsPackage::GetFlexProp() const {
  // Static because a reference to it is returned; without a trigger, callers read their fields
  // from this empty record and need no null test.
  static const FlexProp kEmpty;
  const TriggerObject* trigger = GetTrigger();
  return trigger != nullptr ? trigger->GetProperty() : kEmpty;
}

const char* EffectsPackage::GetName() const { return GetTrigger() != nullptr ? GetTrigger()->GetName() : ""; }

// Both parts count. A run-once package switched off while its start delay is still pending has
// m_hasRun false, so it goes back to Inactive and can be switched on again; once OnStart has run,
// the same event takes it to Done.
bool EffectsPackage::IsRunOnce() const { return GetFlexProp().GetBool(kRunOnceField) && m_hasRun; }

// ---- Actions ------------------------------------------------------------------------------

void EffectsPackage::Setup() {
  if (GetFlexProp().GetBool(kStartEnabledField)) OnActivate();
}

void EffectsPackage::OnActivate() {
  // Seconds become ticks: a delay of 2 s at 59.94 ticks a second is 119.88. Zero or a negative
  // delay starts the sequence within this call.
  const float delay = GetFlexProp().GetFloat(kStartDelayField) * kTicksPerSecond;
  if (delay > 0.0f) {
    // The timer sends kStartDelayEvent back to this package, and the row for it in Active calls
    // OnStart.
    GetOwnTimer().Reset(delay, kStartDelayEvent, this);
    return;
  }
  OnStart();
}

void EffectsPackage::OnStart() {
  m_actionIndex = 0;
  // Set before Execute, so that a sequence completing inside that call would already find
  // IsRunOnce true and end in Done.
  m_hasRun = true;
  Execute();
}

void EffectsPackage::OnDeactivate() {
  StopGag();
  KillAllRegistered();
}

void EffectsPackage::OnTimerExpire() {
  // Stopping the sequence doesn't stop its timer, so an expiry can arrive when no sequence is
  // current; the test drops it.
  if (m_pCurrentGag != nullptr) m_pCurrentGag->NextAction(*this, m_actionIndex);
}

void EffectsPackage::StopGag() { EndGag(); }

void EffectsPackage::GagComplete() {
  // Handed straight to this package's own machine and not broadcast, so other packages don't take
  // it for the end of their own sequences.
  BSScriptEvent complete(ScriptMessage::kScriptedGagComplete, nullptr, nullptr);
  m_machine.HandleEventOrMessage(complete);
}

// ---- Events and checkpoints -------------------------------------------------------------------

bool EffectsPackage::HandleEventOrMessage(IEvent& event) {
  // ReadCheckpoint consumes values from g_GameSettings, so this event may come only while that
  // stream stands just past this package's command.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return m_machine.HandleEventOrMessage(event);
}

int EffectsPackage::GetStateIndex() const {
  return LeanStateMachine::IndexInTable(m_machine.GetState(), kEffectsPackageStates);
}

// The two blocks of time slots belong to procedural particle systems' time counters;
// this program's particle systems keep none, so every slot holds 0.0.
void EffectsPackage::SaveState() {
  // The command goes first: its handler id and trigger index are what lead the restore back to
  // this package through FindByTriggerIndex. After it come the state in 32 bits, the run flag and
  // 2 * 10 = 20 floats.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
  bool hasRun = m_hasRun;
  g_GameSettings.SerializeValue(hasRun);
  for (int slot = 0; slot < 2 * kCheckpointSlots; ++slot) {
    float time = 0.0f;
    g_GameSettings.SerializeValue(time);
  }
}

void EffectsPackage::RestoreState(const Command& command) {
  // The event takes a non-const data pointer, hence the copy, which lives no longer than this
  // call.
  Command copy = command;
  if (m_object != nullptr) {
    BSObjectTriggerEvent(m_object, static_cast<int>(ScriptEvent::kRestore), &copy, m_object);
    return;
  }
  BSScriptEvent event(ScriptEvent::kRestore, &copy, nullptr);
  HandleEventOrMessage(event);
}

// A package saved while active starts again first. A state word that names none of the
// states leaves the current one.
void EffectsPackage::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  bool hasRun = false;
  g_GameSettings.SerializeValue(hasRun);
  // The times are thrown away but still have to be read, or whatever follows in the stream would
  // be read from the wrong place.
  for (int slot = 0; slot < 2 * kCheckpointSlots; ++slot) {
    float time = 0.0f;
    g_GameSettings.SerializeValue(time);
  }
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kEffectsPackageStates);
  if (saved == &s_state_Active && m_machine.GetState() != &s_state_Active) OnStart();
  if (saved != nullptr) m_machine.SetState(saved);
  // Assigned last because OnStart above sets the flag to true; the saved value has to win.
  m_hasRun = hasRun;
}

}  // namespace Gag
