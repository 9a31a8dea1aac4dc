/*
 * Asks the world to load one compartment when the player enters a volume or a script sends
 * kActivate. The trigger keeps no data of its own beyond its state: the compartment id is read
 * from the property record at each use, and nothing here follows the load once it is requested.
 * Events run through the transition tables to Action_LoadCompartment, while kDisablePermanently
 * leads to Deaf and takes the trigger out of EventReceivers. A checkpoint carries the state and
 * the id, but only the state is taken back.
 */
#include "script/triggers/CompartmentTrigger.h"

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "world/CWorldObject.h"

namespace Compartment {

const LeanStateMachine::Transition CompartmentTrigger::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// The load hangs on the two events, not on being in Enabled: a kEnable with the player already
// inside loads nothing until he enters again or kActivate arrives.
const LeanStateMachine::Transition CompartmentTrigger::s_enabledTransitions[] = {
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Enabled, &Action_LoadCompartment},
    {ScriptMessage::kActivate, nullptr, &s_state_Enabled, &Action_LoadCompartment},
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};

const LeanStateMachine::Transition CompartmentTrigger::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};

const LeanStateMachine::State CompartmentTrigger::s_state_Listening{"Listening", nullptr, nullptr,
                                                                    s_listeningTransitions};
const LeanStateMachine::State CompartmentTrigger::s_state_Enabled{"Enabled", &s_state_Listening, nullptr,
                                                                  s_enabledTransitions};
const LeanStateMachine::State CompartmentTrigger::s_state_Disabled{"Disabled", &s_state_Listening, nullptr,
                                                                   s_disabledTransitions};
const LeanStateMachine::State CompartmentTrigger::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_GoDeaf};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kCompartmentTriggerStates[] = {
    &CompartmentTrigger::s_state_Listening, &CompartmentTrigger::s_state_Enabled,
    &CompartmentTrigger::s_state_Disabled, &CompartmentTrigger::s_state_Deaf};

}  // namespace

void CompartmentTrigger::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &CreateCompartmentTrigger, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool CompartmentTrigger::CreateCompartmentTrigger(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* trigger = new CompartmentTrigger(object);
    // If the object refuses the state machine, nothing else would own the trigger, so it is
    // deleted here; its destructor also undoes the constructor's EventReceivers::Add. The callback
    // still returns true.
    if (!object->AddStateMachine(trigger)) delete trigger;
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    CompartmentTrigger* trigger = Of(object);
    if (trigger == nullptr) return true;
    object->RemoveStateMachine(trigger);
    delete trigger;
  }
  return true;
}

CompartmentTrigger* CompartmentTrigger::Of(BSObject* object) {
  return LSMContextBase::Of<CompartmentTrigger>(object, kClassId);
}

CompartmentTrigger::CompartmentTrigger(BSObject* object)
    : LSMContextBase(object) {
  EventReceivers::Add(*this);
  // Set directly rather than by an event, so a trigger that starts enabled requests nothing until
  // it is entered or activated.
  SetState(GetProperty().GetBool(LogicTriggerField::kStartEnabled) ? &s_state_Enabled : &s_state_Disabled);
}

CompartmentTrigger::~CompartmentTrigger() { EventReceivers::Remove(*this); }

int32_t CompartmentTrigger::GetCompartmentId() const { return GetProperty().GetInt(LogicTriggerField::kCompartmentId); }

// The world refuses an id it has no compartment for; a negative id names none.
void CompartmentTrigger::Action_LoadCompartment(IContext& context, const IEvent&, const Transition&) {
  CompartmentTrigger& self = Self(context);
  const int32_t compartment = self.GetCompartmentId();
  // Tested while the id is still signed: the cast below would turn -1 into 4294967295.
  if (compartment < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "CompartmentTrigger %s: compartment %d does not exist; nothing loads.\n",
                 self.GetName(), compartment);
    return;
  }
  // With no world the request is dropped without a message. The trigger stays Enabled, so the next
  // entry tries again.
  if (g_pWorld != nullptr) g_pWorld->AcquireCompartmentAsync(static_cast<uint32_t>(compartment));
}

void CompartmentTrigger::Action_GoDeaf(IContext& context, const IEvent&, const Transition&) {
  // The destructor calls Remove again for a trigger that went deaf, so Remove has to accept a
  // receiver that is no longer filed.
  EventReceivers::Remove(Self(context));
}

// ---------------------------------------------------------------- checkpoints

bool CompartmentTrigger::HandleEventOrMessage(IEvent& event) {
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void CompartmentTrigger::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // In this table Enabled is 1 and Disabled is 2, the reverse of the checkpoint trigger and the
  // counter, so the tables are not interchangeable. An enabled trigger for compartment 5 writes 1
  // and then 5.
  int state = LeanStateMachine::IndexInTable(GetState(), kCompartmentTriggerStates);
  g_GameSettings.SerializeValue(state, 32);
  int compartment = GetCompartmentId();
  g_GameSettings.SerializeValue(compartment, 32);
}

void CompartmentTrigger::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// The stream keeps a slot for the compartment id, which the persistent checkpoint
// record's layout holds; the id itself always comes from the record.
void CompartmentTrigger::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  int compartment = 0;
  // Read only to move the stream on; without it the next reader would start on this id.
  g_GameSettings.SerializeValue(compartment, 32);
  // Restoring Enabled requests no load, since only the events in its table do that.
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kCompartmentTriggerStates)) SetState(saved);
}

ICheckpointable* CompartmentTrigger::FindByTriggerIndex(int32_t index) {
  return OfTrigger<CompartmentTrigger>(index, kClassId);
}

}  // namespace Compartment
