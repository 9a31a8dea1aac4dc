/*
 * Runs a placed compass marker as a two-state machine that shows its bead in Active and takes it
 * off on the way back to Inactive. The show action hangs on the state itself, so arming and a
 * player's entry share it, while the hide action sits on the transitions out. Showing and hiding
 * take one of two routes, chosen anew from the record's group list: messages to those groups, or
 * the display's steps. Other code finds a bead by a query that the machine answers with its own
 * address.
 */
#include "script/objectives/ObjectiveBead.h"

#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/EventReceivers.h"
#include "objects/ObjectSteps.h"
#include "scriptobjects/BSObject.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"
#include "scriptobjects/TriggerObject.h"

// A player entering or leaving the bead's proximity volume.
const LeanStateMachine::Transition ObjectiveBead::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Inactive, &Action_OnInit},
    {ScriptEvent::kArm, nullptr, &s_state_Active, nullptr},
    {ScriptEvent::kPlayerEnter, nullptr, &s_state_Active, nullptr},
    {ScriptMessage::kQueryObjectiveBead, nullptr, &s_state_Inactive, &Action_OnQueryObjectiveBead},
    {},
};

// The query is listed in both states, so a bead answers whether or not it is shown.
const LeanStateMachine::Transition ObjectiveBead::s_activeTransitions[] = {
    {ScriptEvent::kDisarm, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptEvent::kPlayerLeave, nullptr, &s_state_Inactive, &Action_OnDeactivate},
    {ScriptMessage::kQueryObjectiveBead, nullptr, &s_state_Active, &Action_OnQueryObjectiveBead},
    {},
};

const LeanStateMachine::State ObjectiveBead::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State ObjectiveBead::s_state_Active{"Active", nullptr, nullptr, s_activeTransitions,
                                                            &Action_OnActivate};

namespace {

// Checkpoints store a state as its place in this table, 0 for Inactive and 1 for Active, so
// reordering it changes what a saved number means.
const LeanStateMachine::State* const kObjectiveBeadStates[] = {&ObjectiveBead::s_state_Inactive, &ObjectiveBead::s_state_Active};

}  // namespace

void ObjectiveBead::InitClass() {
  static BSObjectClassInfo s_info(kClassId, &ObjectiveBeadLifeManager, BSObject::kScriptObject);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void ObjectiveBead::ObjectiveBeadLifeManager(BSObject* object, bool create) {
  CreateOrDelete<ObjectiveBead>(object, create, s_state_Inactive, kClassId);
}

// The answer slot the query carries is filled by a bead only; other machines have no
// transition for the query and leave it null.
ObjectiveBead* ObjectiveBead::Query(TriggerObject* placed) {
  BSObject* object = placed != nullptr ? placed->GetBSObject() : nullptr;
  IEventReceiver* machine = object != nullptr ? object->GetStateMachine(0) : nullptr;
  if (machine == nullptr) return nullptr;
  ObjectiveBead* answer = nullptr;
  BSScriptEvent query(ScriptMessage::kQueryObjectiveBead, &answer, nullptr);
  // The answer is a local whose address travels in the query, so it has to be filled before this
  // call returns.
  machine->HandleEventOrMessage(query);
  return answer;
}

ObjectiveBead::ObjectiveBead(BSObject* object) : LSMContextBase(object) {}

// A receiver left registered after its destruction would be a dangling pointer for the next event.
ObjectiveBead::~ObjectiveBead() { EventReceivers::Remove(*this); }

// Without an active display nothing is shown and the index stays -1.
void ObjectiveBead::AddBeadHelper() {
  const FlexPropList groups = GetProperty().GetList(ObjectiveBeadField::kShowGroups);
  if (groups.GetCount() > 0) {
    if (BSObject* object = GetBSObject()) {
      // The payload points at this local, so receivers can read the type only while the send runs.
      int32_t type = m_beadType;
      BSSendMessageToList(ScriptMessage::kShowObjectiveBead, *object, nullptr, &type, ObjectiveBeadField::kShowGroups);
    }
    // This route leaves m_beadIndex alone: the index tells only of a bead put on the display from
    // here.
    return;
  }
  const kestrel::objects::Steps& steps = kestrel::objects::g_steps;
  TriggerObject* placed = GetTrigger();
  if (placed == nullptr || steps.addCompassBead == nullptr) return;
  // Shown once: a bead shown again (a checkpoint's restore) replaces the one there is.
  if (steps.removeCompassBead != nullptr) steps.removeCompassBead(placed);
  CVector3 position(0.0f, 0.0f, 0.0f);
  placed->GetPosition(position);
  m_beadIndex = steps.addCompassBead(placed, m_beadType, position, 0, nullptr);
}

void ObjectiveBead::RemoveBead() {
  const FlexPropList groups = GetProperty().GetList(ObjectiveBeadField::kShowGroups);
  if (groups.GetCount() > 0) {
    if (BSObject* object = GetBSObject()) {
      int32_t type = m_beadType;
      BSSendMessageToList(ScriptMessage::kHideObjectiveBead, *object, nullptr, &type, ObjectiveBeadField::kShowGroups);
    }
  } else if (kestrel::objects::g_steps.removeCompassBead != nullptr && GetTrigger() != nullptr) {
    // The bead is taken off by its placed object; m_beadIndex isn't needed for it.
    kestrel::objects::g_steps.removeCompassBead(GetTrigger());
  }
  m_beadIndex = -1;
}

void ObjectiveBead::Action_OnInit(IContext& context, const IEvent&, const Transition&) {
  ObjectiveBead& self = Self(context);
  self.m_followsItsObjective = self.GetProperty().GetBool(ObjectiveBeadField::kFollowsItsObjective);
}

void ObjectiveBead::Action_OnQueryObjectiveBead(IContext& context, const IEvent& event, const Transition&) {
  const BSScriptEvent* query = event.AsBSScriptEvent();
  if (query == nullptr || query->GetPayload() == nullptr) return;
  *static_cast<ObjectiveBead**>(query->GetPayload()) = &Self(context);
}

void ObjectiveBead::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).AddBeadHelper();
}

void ObjectiveBead::Action_OnDeactivate(IContext& context, const IEvent&, const Transition&) {
  Self(context).RemoveBead();
}

// ---------------------------------------------------------------- checkpoints

bool ObjectiveBead::HandleEventOrMessage(IEvent& event) {
  // Neither transition table lists the restore event, so reading the checkpoint here is what
  // brings the state back.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void ObjectiveBead::SaveState() {
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  // The command comes first, naming the handler and the placed object's index; the values after it
  // must keep the order and widths in which ReadCheckpoint reads them.
  command.SerializeValue(g_GameSettings);
  int state = LeanStateMachine::IndexInTable(GetState(), kObjectiveBeadStates);
  g_GameSettings.SerializeValue(state, 32);
  int type = m_beadType;
  g_GameSettings.SerializeValue(type, 32);
  int index = m_beadIndex;
  g_GameSettings.SerializeValue(index, 32);
  bool follows = m_followsItsObjective;
  g_GameSettings.SerializeValue(follows);
}

void ObjectiveBead::RestoreState(const Command& command) {
  Command copy = command;
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state word that names no state leaves the current one.
void ObjectiveBead::ReadCheckpoint() {
  int state = 0;
  g_GameSettings.SerializeValue(state, 32);
  int type = 0;
  g_GameSettings.SerializeValue(type, 32);
  int index = 0;
  g_GameSettings.SerializeValue(index, 32);
  bool follows = false;
  g_GameSettings.SerializeValue(follows);
  if (const LeanStateMachine::State* saved = LeanStateMachine::StateInTable(state, kObjectiveBeadStates)) SetState(saved);
  m_beadType = type;
  m_followsItsObjective = follows;
  // The saved index serves only as a sign that a bead was shown: a saved 4 leads to a new bead,
  // whose index may differ, and -1 stays if none can be shown. The type is set first because
  // AddBeadHelper passes it on.
  m_beadIndex = -1;
  if (index != -1) AddBeadHelper();
}

ICheckpointable* ObjectiveBead::FindByTriggerIndex(int32_t index) { return OfTrigger<ObjectiveBead>(index, kClassId); }
