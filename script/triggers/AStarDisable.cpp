/*
 * Runs each volume as a small state machine on its script object. The class callback creates and
 * deletes volumes, and the constructor picks the first state and signs up for events. Messages
 * then drive the transitions, whose actions close the volume's areas or have the whole network
 * worked out again. A checkpoint keeps only the state; restoring it sends an event to the volume
 * itself, which reads the state back and repeats its effect by hand.
 */
#include "script/triggers/AStarDisable.h"

#include "ai/nav/PathfinderManager.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "scene/CollisionGroups.h"
#include "script/triggers/AreaVolume.h"
#include "script/triggers/LogicTriggerFields.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectManager.h"
#include "world/MotionProbes.h"

// Inactive and Active name Listening as their parent, so this one entry serves both. The empty
// entry ends the table.
const LeanStateMachine::Transition AStarDisable::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

const LeanStateMachine::Transition AStarDisable::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_Start},
    {},
};

const LeanStateMachine::Transition AStarDisable::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_Stop},
    {ScriptMessage::kDisableAStar, nullptr, &s_state_Active, &Action_Start},
    {},
};

const LeanStateMachine::State AStarDisable::s_state_Listening{"Listening", nullptr, nullptr, s_listeningTransitions};
const LeanStateMachine::State AStarDisable::s_state_Inactive{"Inactive", &s_state_Listening, nullptr,
                                                             s_inactiveTransitions};
const LeanStateMachine::State AStarDisable::s_state_Active{"Active", &s_state_Listening, nullptr,
                                                           s_activeTransitions};
// Without transitions or a parent, no message leads out of this state.
const LeanStateMachine::State AStarDisable::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_GoDeaf};

namespace {

// A checkpoint names a state by its place here.
const LeanStateMachine::State* const kAStarDisableStates[] = {&AStarDisable::s_state_Listening, &AStarDisable::s_state_Inactive,
                                                  &AStarDisable::s_state_Active, &AStarDisable::s_state_Deaf};

}  // namespace

void AStarDisable::InitClass() {
  // Function statics, so each key is registered once, on the first call; both share one callback.
  static BSObjectClassInfo s_info(kClassId, &AStarDisableManager, BSObject::kScriptObject);
  static BSObjectClassInfo s_named(kNamedClassId, &AStarDisableManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

bool AStarDisable::AStarDisableManager(BSObject* object, uint32_t, BSObjectCallbackMsg message, void*) {
  if (object == nullptr) return true;
  if (message == BSOBJECT_CALLBACK_CREATE) {
    auto* volume = new AStarDisable(object);
    // A refused volume is still owned here and has to be deleted; an accepted one lives until the
    // destroy message.
    if (!object->AddStateMachine(volume)) delete volume;
    return true;
  }
  if (message == BSOBJECT_CALLBACK_DESTROY) {
    AStarDisable* volume = Of(object);
    if (volume == nullptr) return true;
    // Detached before the delete, so the object never holds a pointer to a freed machine.
    object->RemoveStateMachine(volume);
    delete volume;
  }
  return true;
}

// The lookup needs the key the object was created under. A null object or one of another class
// goes through the kClassId lookup.
AStarDisable* AStarDisable::Of(BSObject* object) {
  if (object != nullptr && object->GetClassId() == kNamedClassId) {
    return LSMContextBase::Of<AStarDisable>(object, kNamedClassId);
  }
  return LSMContextBase::Of<AStarDisable>(object, kClassId);
}

AStarDisable::AStarDisable(BSObject* object) : LSMContextBase(object) {
  SetState(GetProperty().GetBool(LogicTriggerField::kStartEnabled) ? &s_state_Active : &s_state_Inactive);
  EventReceivers::Add(*this);
}

// Action_GoDeaf may have removed the volume already, so Remove has to accept one that is no longer
// listed.
AStarDisable::~AStarDisable() { EventReceivers::Remove(*this); }

// The phantom stands in the world only for the overlap test; a volume type the record
// does not know closes nothing.
void AStarDisable::DisableAStarAreas() {
  const TriggerObject* trigger = GetTrigger();
  AI::Pathfinding::PathfinderManager* pathfinder = AI::Pathfinding::PathfinderManager::Instance();
  if (trigger == nullptr || pathfinder == nullptr) return;
  CVector3 position(0.0f, 0.0f, 0.0f);
  trigger->GetPosition(position);
  const Physics::ObjectId phantom =
      AddAreaProbePhantom(AreaVolume::Read(GetProperty()), position, CLSN_ID_ENVIRONMENT_ONLY, nullptr);
  // An id of 0 means no phantom was added, so there is nothing to test or remove.
  if (phantom == 0) return;
  pathfinder->DisableOverlappingNodes(phantom);
  // A return added between the test and this line would leave the phantom standing in the world.
  Physics::RemoveProbePhantom(phantom);
}

void AStarDisable::Action_Start(IContext& context, const IEvent&, const Transition&) {
  Self(context).DisableAStarAreas();
}

// Every area opens, then every volume still Active (not this one any more) closes its
// own again.
void AStarDisable::Action_Stop(IContext&, const IEvent&, const Transition&) { SmartObject::Manager::UpdateInstances(); }

void AStarDisable::Action_GoDeaf(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Self(context));
}

// ---------------------------------------------------------------- checkpoints

bool AStarDisable::HandleEventOrMessage(IEvent& event) {
  // The event still goes on to the state machine, which by then is in the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void AStarDisable::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // The state is saved by its place in the table, so reordering the table changes what existing
  // checkpoints mean.
  int state = LeanStateMachine::IndexInTable(GetState(), kAStarDisableStates);
  // ReadCheckpoint has to read the same value at the same width of 32; the command written before
  // it is not read there.
  g_GameSettings.SerializeValue(state, 32);
}

void AStarDisable::RestoreState(const Command& command) {
  Command copy = command;
  // The event takes a pointer to a local copy, so it must be handled before this call returns.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// No state callback runs on a restore, so the areas are closed (or worked out again)
// here.
void AStarDisable::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kAStarDisableStates);
  // A number outside the table leaves the volume in its current state.
  if (saved == nullptr) return;
  SetState(saved);
  if (saved == &s_state_Active) DisableAStarAreas();
  if (saved == &s_state_Deaf) SmartObject::Manager::UpdateInstances();
}

// The saved index does not say which key the object was made under, so both are tried.
ICheckpointable* AStarDisable::FindByTriggerIndex(int32_t index) {
  AStarDisable* volume = OfTrigger<AStarDisable>(index, kClassId);
  return volume != nullptr ? volume : OfTrigger<AStarDisable>(index, kNamedClassId);
}
