/*
 * Runs a placed drop zone point as a small state machine that moves from waiting for the level
 * start, through answering queries, to being switched off for good. The level start fills the
 * values that a later query is pointed at, so the setup has to run before an answer means
 * anything. Checkpoints store the state as a table index, and a restore travels back through the
 * machine as an event whose action reads that index.
 */
#include "player/airdrop/DropZonePoint.h"

#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "player/airdrop/DropZoneFields.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/BSObjectClassInfo.h"

namespace AirDrop {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;

// Held by the parent state, so the disable message is handled once for both of its children. The
// transition names no action because "Deaf" carries the removal itself.
const Transition DropZonePoint::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};

// The restore transition names its own state as the target; the saved state is chosen inside
// Action_OnRestoreState. The empty entry closes the table, which is passed on without a count.
const Transition DropZonePoint::s_uninitializedTransitions[] = {
    {ScriptMessage::kLevelStart, nullptr, &s_state_Active, &Action_OnPostLevelStartSetup},
    {ScriptEvent::kRestore, nullptr, &s_state_Uninitialized, &Action_OnRestoreState},
    {},
};

const Transition DropZonePoint::s_activeTransitions[] = {
    {ScriptMessage::kOnActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {QueryDropZonePointEvent::kUID, nullptr, &s_state_Active, &Action_OnQueryProperties},
    {ScriptEvent::kRestore, nullptr, &s_state_Active, &Action_OnRestoreState},
    {},
};

const State DropZonePoint::s_state_Listening{"Listening", nullptr, &s_state_Uninitialized, s_listeningTransitions};
const State DropZonePoint::s_state_Uninitialized{"Uninitialized", &s_state_Listening, nullptr,
                                                 s_uninitializedTransitions};
const State DropZonePoint::s_state_Active{"Active", &s_state_Listening, nullptr, s_activeTransitions};
// Without a parent or transitions of its own, this state has no message that leads out of it.
const State DropZonePoint::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_OnDisablePermanently};

namespace {

// The order here is the checkpoint format: SaveState writes a position in this table, so 2 means
// "Active". Moving an entry changes what existing checkpoints restore.
const State* const kDropZonePointStates[] = {&DropZonePoint::s_state_Listening, &DropZonePoint::s_state_Uninitialized,
                                &DropZonePoint::s_state_Active, &DropZonePoint::s_state_Deaf};

}  // namespace

void DropZonePoint::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &Creator, 1);
  // SaveState puts the same handler id into its command, which ties a saved record to
  // FindByTriggerIndex.
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void DropZonePoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<DropZonePoint>(object, create, s_state_Uninitialized, kClassId);
}

DropZonePoint* DropZonePoint::Of(BSObject* object) { return LSMContextBase::Of<DropZonePoint>(object, kClassId); }

DropZonePoint::DropZonePoint(BSObject* object) : LSMContextBase(object) {}

// Takes the point off the receivers' list before its memory goes, whether or not "Deaf" has
// already done so.
DropZonePoint::~DropZonePoint() { EventReceivers::Remove(*this); }

int DropZonePoint::GetStateIndex() const {
  return LeanStateMachine::IndexInTable(GetState(), kDropZonePointStates);
}

void DropZonePoint::Action_OnPostLevelStartSetup(IContext& context, const IEvent&, const Transition&) {
  DropZonePoint& point = Of(context);
  const FlexProp& property = point.GetProperty();
  point.m_values.accelerationFactor = property.GetFloat(DropZoneField::kAccelerationFactor);
  point.m_values.cylinderEndHeight = property.GetFloat(DropZoneField::kCylinderEndHeight);
  point.m_values.cylinderRadius = property.GetFloat(DropZoneField::kCylinderRadius);
}

void DropZonePoint::Action_OnActivate(IContext&, const IEvent&, const Transition&) {}

void DropZonePoint::Action_OnQueryProperties(IContext& context, const IEvent& event, const Transition&) {
  // The cast down relies on the transition being keyed on this event's UID. Events arrive const,
  // yet the answer is written into them. It points at the point's own member, so the asker must
  // not keep it beyond the point's life.
  const_cast<QueryDropZonePointEvent&>(static_cast<const QueryDropZonePointEvent&>(event)).answer =
      &Of(context).m_values;
}

void DropZonePoint::Action_OnDisablePermanently(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Of(context));
}

// ---------------------------------------------------------------- checkpoints

// The state is set without its callbacks; an index outside the table keeps the
// current state.
void DropZonePoint::Action_OnRestoreState(IContext& context, const IEvent&, const Transition&) {
  DropZonePoint& point = Of(context);
  int state = 0;
  // Must read the same 32 bits that SaveState writes after its command.
  g_GameSettings.SerializeValue(state, 32);
  if (const State* saved = LeanStateMachine::StateInTable(state, kDropZonePointStates)) {
    point.SetState(saved);
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "DropZonePoint %s - checkpoint state %d is not a state; the point keeps its state\n",
                 point.GetName(), state);
  }
}

void DropZonePoint::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  // An index of -1, for a state missing from the table, is still written; on restore it is refused
  // and the point keeps its state.
  int state = GetStateIndex();
  g_GameSettings.SerializeValue(state, 32);
}

void DropZonePoint::RestoreState(const Command& command) {
  // The copy gives the event a command it may modify. It ends with this call, so the handler must
  // not hold on to the pointer.
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

ICheckpointable* DropZonePoint::FindByTriggerIndex(int32_t index) {
  return OfTrigger<DropZonePoint>(index, kClassId);
}

}  // namespace AirDrop
