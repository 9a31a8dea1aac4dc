/*
 * Runs one objective point as a hierarchical state machine. The level start event triggers Init,
 * which reads the placed property and lists the point with its squad's controller. From then on
 * the controller's activate, deactivate and reached events move the point between Inactive, Active
 * and ObjectiveReached, and reaching it sends its messages and passes the squad on to the next
 * point, at once or after a wait. Disabling stops this until the point is enabled again. A
 * checkpoint stores the leaf state and the time left on the wait timer.
 */
#include "ai/squads/ObjectivePoint.h"

#include "ai/squads/ObjectiveController.h"
#include "ai/squads/ObjectiveManager.h"
#include "ai/squads/ObjectivePointFields.h"
#include "core/GameTicks.h"
#include "core/Print.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/ScriptMessages.h"

namespace AI {

using Transition = LeanStateMachine::Transition;
using State = LeanStateMachine::State;
namespace Field = ObjectivePointField;

// A state holds just a pointer to its rows, so the empty row must stay last to end the table. This
// row sits on the outermost state and so applies in all the states nested in it.
const Transition ObjectivePoint::s_listeningTransitions[] = {
    {ScriptMessage::kDisablePermanently, nullptr, &s_state_Deaf, nullptr},
    {},
};
// Until the level starts the point ignores enable and disable, because UnInitialized lies outside
// both Enabled and Disabled.
const Transition ObjectivePoint::s_unInitializedTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Enabled, &Action_OnInit},
    {},
};
// Enabled begins in Inactive, so a point that was Active when disabled does not resume; it needs a
// new activate event.
const Transition ObjectivePoint::s_disabledTransitions[] = {
    {ScriptMessage::kEnable, nullptr, &s_state_Enabled, nullptr},
    {},
};
// Inherited by the four states nested in Enabled, so disabling works from each of them.
const Transition ObjectivePoint::s_enabledTransitions[] = {
    {ScriptMessage::kDisable, nullptr, &s_state_Disabled, nullptr},
    {},
};
const Transition ObjectivePoint::s_inactiveTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {},
};
const Transition ObjectivePoint::s_activeTransitions[] = {
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_CancelWaitTimer},
    {kObjectiveReachedEvent, nullptr, &s_state_ObjectiveReached, &Action_OnObjectiveReached},
    {},
};
// The only table that lists the timer's expiry, so an expiry that arrives in another state does
// nothing. A new activate event returns the point to Active, where it can be reached again.
const Transition ObjectivePoint::s_reachedTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_CancelWaitTimer},
    {ScriptMessage::kWaitTimerExpired, nullptr, &s_state_WaitTimerExpired, &Action_OnWaitTimerExpired},
    {},
};
// The point stays here until the controller moves on and deactivates it, or until it is activated
// again.
const Transition ObjectivePoint::s_expiredTransitions[] = {
    {ScriptMessage::kActivate, nullptr, &s_state_Active, &Action_OnActivate},
    {ScriptMessage::kDeactivate, nullptr, &s_state_Inactive, &Action_CancelWaitTimer},
    {},
};

const State ObjectivePoint::s_state_Listening{"Listening", nullptr, &s_state_UnInitialized, s_listeningTransitions};
const State ObjectivePoint::s_state_UnInitialized{"UnInitialized", &s_state_Listening, nullptr,
                                                  s_unInitializedTransitions};
// The action on entry stops a running wait, so a disabled point cannot send the squad on.
const State ObjectivePoint::s_state_Disabled{"Disabled", &s_state_Listening, nullptr, s_disabledTransitions,
                                             &Action_CancelWaitTimer};
const State ObjectivePoint::s_state_Enabled{"Enabled", &s_state_Listening, &s_state_Inactive, s_enabledTransitions};
const State ObjectivePoint::s_state_Inactive{"Inactive", &s_state_Enabled, nullptr, s_inactiveTransitions};
const State ObjectivePoint::s_state_Active{"Active", &s_state_Enabled, nullptr, s_activeTransitions};
const State ObjectivePoint::s_state_ObjectiveReached{"ObjectiveReached", &s_state_Enabled, nullptr,
                                                     s_reachedTransitions};
const State ObjectivePoint::s_state_WaitTimerExpired{"WaitTimerExpired", &s_state_Enabled, nullptr,
                                                     s_expiredTransitions};
// Has no parent and no transitions, so nothing leads out of it; its entry action also removes the
// point from the event receivers.
const State ObjectivePoint::s_state_Deaf{"Deaf", nullptr, nullptr, nullptr, &Action_PermanentlyDisable};

namespace {

// The leaf states a checkpoint names by index.
const State* const kObjectivePointStates[] = {
    &ObjectivePoint::s_state_UnInitialized, &ObjectivePoint::s_state_Disabled,
    &ObjectivePoint::s_state_Inactive,      &ObjectivePoint::s_state_Active,
    &ObjectivePoint::s_state_ObjectiveReached, &ObjectivePoint::s_state_WaitTimerExpired,
    &ObjectivePoint::s_state_Deaf,
};
// Checkpoints store positions in the table above, for example 3 for Active, so reordering it
// changes what a saved index means.
constexpr int kStateCount = static_cast<int>(sizeof kObjectivePointStates / sizeof kObjectivePointStates[0]);

// Forces a property value into 0..highest: with highest 4, 7 becomes 4 and -2 becomes 0.
int32_t ClampedEnum(const FlexProp& property, uint32_t field, int32_t highest) {
  const int32_t value = property.GetInt(field);
  return value < 0 ? 0 : (value > highest ? highest : value);
}

}  // namespace

void ObjectivePoint::InitClass() {
  // Being static, the class info is constructed once, even if InitClass runs again.
  static BSObjectClassInfo s_info(kClassId, &Creator, 1);
  CheckpointMgr::RegisterRestoreHandler(kRestoreHandlerId, &FindByTriggerIndex);
}

void ObjectivePoint::Creator(BSObject* object, bool create) {
  CreateOrDelete<ObjectivePoint>(object, create, s_state_Listening, kClassId);
}

ObjectivePoint* ObjectivePoint::Of(BSObject* object) { return LSMContextBase::Of<ObjectivePoint>(object, kClassId); }

ObjectivePoint::ObjectivePoint(BSObject* object) : LSMContextBase(object) { m_timer.Cancel(); }

ObjectivePoint::~ObjectivePoint() {
  // The timer is armed with this point as its receiver, so it must not outlive the point.
  m_timer.Cancel();
  EventReceivers::Remove(*this);
}

bool ObjectivePoint::HandleEventOrMessage(IEvent& event) {
  // The saved values are read before the state machine sees the event, so it handles the event in
  // the restored state.
  if (event.GetUID() == ScriptEvent::kRestore) ReadCheckpoint();
  return LeanStateMachine::HandleEventOrMessage(event);
}

void ObjectivePoint::Init() {
  const FlexProp& property = GetProperty();
  m_id = property.GetEnum(Field::kId);
  m_nextId = property.GetEnum(Field::kNextId);
  m_squadId = property.GetEnum(Field::kSquadId);
  m_waitTime = property.GetInt(Field::kWaitTime);
  m_squadRadius = property.GetFloat(Field::kSquadRadius);
  m_microObjectiveThreshold = property.GetFloat(Field::kMicroObjectiveThreshold);
  m_maintainDistance = property.GetFloat(Field::kMaintainDistance);
  m_engagementDistance = property.GetFloat(Field::kEngagementDistance);
  m_breakingDistance = property.GetFloat(Field::kBreakingDistance);
  m_furtherEnum = property.GetEnum(Field::kFurtherEnum);
  m_tacticsList = property.GetEnum(Field::kTacticsList);
  m_formation = property.GetEnum(Field::kFormation);
  m_includeGroups = property.GetList(Field::kIncludeGroups);
  m_excludeGroups = property.GetList(Field::kExcludeGroups);
  TriggerObject* trigger = GetTrigger();
  // The speed and the stance keep their defaults when the record lacks the field.
  if (trigger != nullptr && trigger->HasField(Field::kLocomotionSpeed))
    m_locomotionSpeed = ClampedEnum(property, Field::kLocomotionSpeed, 4);
  if (trigger != nullptr && trigger->HasField(Field::kIdleStance))
    m_idleStance = ClampedEnum(property, Field::kIdleStance, 3);
  // Rebuilt from zero: each true property field adds its bit, and GetObjectiveProperty later tests
  // the combined mask.
  m_flags = 0;
  for (const Field::FlagField& flag : Field::kFlagFields) {
    if (property.GetBool(flag.field)) m_flags |= flag.flag;
  }
  const uint32_t lod = property.GetEnum(Field::kAILODSetting);
  // A value that is not in the list leaves the first setting in force.
  m_aiLODSetting = kAILODSettings[0];
  for (uint32_t setting : kAILODSettings) {
    if (lod == setting) m_aiLODSetting = setting;
  }
  // Works only if the squad was created earlier, since that is when its controller is registered.
  m_controller = ObjectiveManager::Instance().FindController(m_squadId);
  if (trigger != nullptr) trigger->GetPosition(m_position);
  if (m_controller == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectivePoint %s: no squad 0x%08X; the point is never current\n", GetName(),
                 m_squadId);
    return;
  }
  // Must come last: if this is the squad's first point, the controller makes it current during the
  // call and uses the id read above.
  m_controller->RegisterObjPoint(this);
}

// Serves both directions. A script's activate event makes the point current through the
// controller; when the controller itself sent the event, the point is already current and the call
// changes nothing.
void ObjectivePoint::Activate() {
  if (m_controller != nullptr) m_controller->SetCurrentObjPointByID(m_id);
}

void ObjectivePoint::CancelWaitTimer() { m_timer.Cancel(); }

void ObjectivePoint::ObjectiveReached() {
  const FlexProp& property = GetProperty();
  const FlexPropList& messages = property.GetList(Field::kMessages);
  const FlexPropList& groups = property.GetList(Field::kMessageGroups);
  if (messages.GetCount() != 0 && groups.GetCount() == 0)
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectivePoint %s: messages without groups are not sent\n", GetName());
  BSSendMessagesToGroups(messages, groups, m_object);
  // A next id of 0 ends the walk: the point stays current and reached, with its messages sent.
  if (m_nextId == 0) return;
  // The wait is in whole seconds and the timer in ticks, so a wait of 3 arms it with 3 *
  // kTicksPerSecond. A wait of 0 moves the squad on within this call.
  if (m_waitTime != 0) {
    m_timer.Reset(static_cast<float>(m_waitTime) * kTicksPerSecond, ScriptMessage::kWaitTimerExpired, this);
  } else if (m_controller != nullptr) {
    m_controller->SetCurrentObjPointByID(m_nextId);
  }
}

// Reached through the timer's event, in the ObjectiveReached state only. A next id that the
// controller does not list leaves this point current.
void ObjectivePoint::WaitTimerExpired() {
  if (m_controller != nullptr) m_controller->SetCurrentObjPointByID(m_nextId);
}

bool ObjectivePoint::DoesTargetGroupMatch(const FlexPropList& list) const {
  const FlexPropList& include = m_includeGroups;
  const FlexPropList& exclude = m_excludeGroups;
  if (include.GetCount() == 0 && exclude.GetCount() == 0) return true;
  // A target without groups cannot satisfy an include list, but no exclude list can hit it either.
  if (list.GetCount() == 0) return include.GetCount() == 0;
  // The whole list is checked for exclusions first, so an exclusion beats an inclusion wherever it
  // stands. With include {A} and exclude {C}, the list {A, C} fails, {A} passes and {D} fails in
  // the last loop.
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    if (exclude.Contains(list.Get(i))) return false;
  }
  if (include.GetCount() == 0) return true;
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    if (include.Contains(list.Get(i))) return true;
  }
  return false;
}

CVector3 ObjectivePoint::GetDirectionVector() const {
  TriggerObject* trigger = GetTrigger();
  if (trigger == nullptr) return {0.0f, 0.0f, 0.0f};
  // The rotation is read at each call, so the direction follows a turned trigger, while Init reads
  // the position just once.
  CMatrix rotation(true);
  trigger->GetRotationMatrix(rotation);
  return rotation.GetFront();
}

int ObjectivePoint::GetStateIndex() const {
  for (int i = 0; i < kStateCount; ++i) {
    if (GetState() == kObjectivePointStates[i]) return i;
  }
  // Given for a state outside the table, such as the enclosing Listening or Enabled;
  // ReadCheckpoint refuses -1 and keeps its state.
  return -1;
}

// ---------------------------------------------------------------- actions

void ObjectivePoint::Action_OnInit(IContext& context, const IEvent&, const Transition&) { Of(context).Init(); }

void ObjectivePoint::Action_OnActivate(IContext& context, const IEvent&, const Transition&) {
  Of(context).Activate();
}

void ObjectivePoint::Action_CancelWaitTimer(IContext& context, const IEvent&, const Transition&) {
  Of(context).CancelWaitTimer();
}

void ObjectivePoint::Action_OnObjectiveReached(IContext& context, const IEvent&, const Transition&) {
  Of(context).ObjectiveReached();
}

void ObjectivePoint::Action_OnWaitTimerExpired(IContext& context, const IEvent&, const Transition&) {
  Of(context).WaitTimerExpired();
}

void ObjectivePoint::Action_PermanentlyDisable(IContext& context, const IEvent&, const Transition&) {
  EventReceivers::Remove(Of(context));
}

// ---------------------------------------------------------------- checkpoints

void ObjectivePoint::SaveState() {
  // Points are identified by their trigger's index, which FindByTriggerIndex turns back into the
  // point.
  Command command{kRestoreHandlerId, GetTriggerIndex(GetTrigger())};
  command.SerializeValue(g_GameSettings);
  int state = GetStateIndex();
  float timeLeft = m_timer.GetTimeLeft();
  // ReadCheckpoint reads the state and then the time, in this order; both must change together.
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(timeLeft);
}

void ObjectivePoint::RestoreState(const Command& command) {
  Command copy = command;
  // Sends the restore through the point's own event handling, where HandleEventOrMessage calls
  // ReadCheckpoint for the saved values.
  FireAtSelf(ScriptEvent::kRestore, &copy);
}

// A state index outside the table keeps the current state (the values are read all
// the same, so the stream stays in step).
void ObjectivePoint::ReadCheckpoint() {
  int state = 0;
  float timeLeft = 0.0f;
  g_GameSettings.SerializeValue(state, 32);
  g_GameSettings.SerializeValue(timeLeft);
  if (state >= 0 && state < kStateCount) {
    SetState(kObjectivePointStates[state]);
  } else {
    PRINT_string(PRINT_CHANNEL_ALERT, "ObjectivePoint %s: checkpoint state %d is not a state; kept\n", GetName(),
                 state);
  }
  // Armed whatever the state; the expiry has an effect only if the point is then in
  // ObjectiveReached, where it continues the interrupted wait.
  m_timer.Reset(timeLeft, ScriptMessage::kWaitTimerExpired, this);
}

ICheckpointable* ObjectivePoint::FindByTriggerIndex(int32_t index) {
  return OfTrigger<ObjectivePoint>(index, kClassId);
}

}  // namespace AI
