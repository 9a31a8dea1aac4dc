/*
 * Flies a plane level from a fixed start past a requested target and cues the drop on the way.
 * Script events reach the state machine, whose actions look up the plane, start a flight or record
 * a landing, while BeginUpdate does the moving. Shared flags hold the phase: StartFlight clears
 * m_ready and m_dropReported, reaching the drop point sets m_dropped, the landing report swaps
 * that for m_dropReported, and only then can passing the exit distance set m_ready again and start
 * the waiting request.
 */
#include "script/drops/PlaneDrop.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/GameTicks.h"
#include "core/Print.h"
#include "scene/CScene.h"
#include "script/match/MPUtilities.h"
#include "script/triggers/PositiveRecordValue.h"
#include "scriptobjects/BSObjectClassInfo.h"
#include "scriptobjects/BSUtil.h"
#include "scriptobjects/RequestedPosition.h"

namespace {

PlaneDrop& PlaneDropOf(LeanStateMachine::IContext& context) { return static_cast<PlaneDrop&>(context); }

float HorizontalLength(const CVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
CVector3 Level(const CVector3& v) { return CVector3(v.x, v.y, 0.0f); }

}  // namespace

const LeanStateMachine::Transition PlaneDrop::s_inactiveTransitions[] = {
    {ScriptEvent::kLevelStart, nullptr, &s_state_Ready, &Action_Setup},
    {},
};

const LeanStateMachine::Transition PlaneDrop::s_readyTransitions[] = {
    {ScriptEvent::kArm, nullptr, &s_state_Ready, &Action_Activate},
    {kRequestMessage, nullptr, &s_state_Ready, &Action_RequestPlaneDrop},
    {kDropDoneMessage, nullptr, &s_state_Ready, &Action_PlaneDropDone},
    {},
};

const LeanStateMachine::State PlaneDrop::s_state_Inactive{"Inactive", nullptr, nullptr, s_inactiveTransitions};
const LeanStateMachine::State PlaneDrop::s_state_Ready{"Ready", nullptr, nullptr, s_readyTransitions};

void PlaneDrop::InitClass() { static BSObjectClassInfo s_info(kClassId, &CreatePlaneDrop, BSObject::kScriptObject); }

void PlaneDrop::CreatePlaneDrop(BSObject* object, bool create) {
  CreateOrDelete<PlaneDrop>(object, create, s_state_Inactive, kClassId);
}

PlaneDrop* PlaneDrop::Of(BSObject* object) { return LSMContextBase::Of<PlaneDrop>(object, kClassId); }

PlaneDrop::PlaneDrop(BSObject* object) : LSMContextBase(object) {
  const bool hasPlaneGroup = GetProperty().GetList(kPlaneGroupsField).GetCount() > 0;
  if (!hasPlaneGroup || GetProperty().GetList(kReportGroupsField).GetCount() == 0) {
    // SceneNode has a GetName as well, so the call must be qualified. With both groups absent the
    // message names just the plane group.
    PRINT_string(PRINT_CHANNEL_ALERT, "PlaneDrop %s: no %s group; that group hears nothing.\n", LSMContextBase::GetName(),
                 !hasPlaneGroup ? "plane" : "report");
  }
  m_speed = PositiveRecordValue(GetProperty().GetFloat(kSpeedField), kFallbackSpeed, LSMContextBase::GetName(), "speed");
  m_exitDistance = PositiveRecordValue(GetProperty().GetFloat(kExitDistanceField), kFallbackExitDistance,
                                       LSMContextBase::GetName(), "exit distance");
  CScene::g_scene.Add(*this, nullptr);
}

PlaneDrop::~PlaneDrop() { EventReceivers::Remove(*this); }

void PlaneDrop::Activate() {
  if (m_plane == nullptr) CreatePlaneSOB();
}

void PlaneDrop::CreatePlaneSOB() {
  const char* name = GetProperty().GetString(kPlaneNameField);
  if (name == nullptr || name[0] == '\0') return;
  // There is no early exit: each match is moved to the start and replaces the one before it, which
  // is how the last one wins.
  for (CSceneTreeNodeIter node(&CScene::g_scene.GetRoot()); node; ++node) {
    const char* nodeName = node->GetName();
    if (nodeName == nullptr || strcasecmp(nodeName, name) != 0) continue;
    m_plane = node.Get();
    if (const TriggerObject* trigger = GetTrigger()) trigger->GetPosition(m_start);
    m_plane->SetPosition(m_start);
  }
}

void PlaneDrop::RequestPlaneDrop(const CVector3& target) {
  if (m_plane == nullptr) CreatePlaneSOB();
  m_dropTarget = target;
  if (m_ready) {
    StartFlight(target);
    return;
  }
  m_pending = true;
  m_pendingTarget = target;
}

void PlaneDrop::StartFlight(const CVector3& target) {
  m_dropTarget = target;
  SetPlanePositionAndOrientation(m_start, target - m_start);
  m_flying = true;
  m_dropReported = false;
  m_ready = false;
  SendToGroup(kPlaneGroupsField, kFlightStartMessage, nullptr);
}

void PlaneDrop::SetPlanePositionAndOrientation(const CVector3& position, const CVector3& direction) {
  // Height is dropped before normalising, so the speed applies to ground distance alone. From (0,
  // 0, 50) to (30, 40, 0) the level vector (30, 40, 0) has length 50 and becomes (0.6, 0.8, 0).
  m_flightDirection = Level(direction);
  const float length = HorizontalLength(m_flightDirection);
  if (length > 0.0f) m_flightDirection = m_flightDirection * (1.0f / length);
  if (m_plane == nullptr) return;
  CMatrix matrix(true);
  // Right is the front turned a quarter clockwise seen from above: front (0, 1, 0) gives right (1,
  // 0, 0), at right angles to both front and up.
  matrix.SetRight(CVector3(m_flightDirection.y, -m_flightDirection.x, 0.0f));
  matrix.SetFront(m_flightDirection);
  matrix.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  matrix.SetPos(position);
  m_plane->SetTMLocalToWorld(matrix);
}

// The drop point lies `lead` short of the target along the flight; a target straight
// above or below the start has the start as its drop point.
CVector3 PlaneDrop::ApproachStep(const CVector3& position, float lead, float seconds) const {
  const CVector3 toTarget = Level(m_dropTarget - m_start);
  const float distance = HorizontalLength(toTarget);
  CVector3 dropPoint = m_start;
  // With the target 100 units out and a lead of 20 the factor is 0.8, so the drop point is 80
  // units from the start.
  if (distance > 0.0f) dropPoint = m_start + toTarget * ((distance - lead) / distance);
  dropPoint.z = position.z;
  const float travelled = HorizontalLength(Level(position - m_start));
  if (travelled > distance - lead) return dropPoint;
  const CVector3 step = m_flightDirection * (m_speed * seconds);
  // A step that would overshoot ends on the drop point: with 75 of 80 units travelled, a step of 6
  // exceeds the 5 left.
  if (step.Length() > (distance - lead) - travelled) return dropPoint;
  return position + step;
}

void PlaneDrop::BeginUpdate(float frames) {
  if (!m_flying || m_plane == nullptr) return;
  const float seconds = frames * kSecondsPerTick;
  const CVector3 position = m_plane->GetPosition();
  // The lead is the ground covered in one second, capped at the whole distance. At speed 20 a
  // target 100 away gets a lead of 20; one 10 away gets 10, which puts the drop point on the start
  // itself.
  const float lead = std::fmin(m_speed, HorizontalLength(Level(m_dropTarget - m_start)));
  CVector3 next = position;
  // Before the drop the step is limited by the drop point, after it the plane flies straight on,
  // and once m_ready is set it stays where it is.
  if (!m_dropped && !m_dropReported) {
    next = ApproachStep(position, lead, seconds);
  } else if (!m_ready) {
    next = position + m_flightDirection * (m_speed * seconds);
  }
  m_plane->SetPosition(next);
  // The exit distance counts only after the landing report, so a plane already beyond it becomes
  // ready on the first update after the report.
  if (m_dropReported) {
    if ((next - m_start).Length() > m_exitDistance) {
      m_ready = true;
      if (m_pending) {
        m_pending = false;
        StartFlight(m_pendingTarget);
      }
    }
    return;
  }
  // At the drop point the plane is the lead away from the target, so the tolerance absorbs
  // rounding. Setting m_dropped keeps the next update from sending the cue again.
  if (!m_dropped && HorizontalLength(Level(next - m_dropTarget)) <= lead + kDropTolerance) {
    m_dropped = true;
    SendToGroup(kPlaneGroupsField, kDropMessage, nullptr);
    MPUtilities::PlayGlobalSound(kDropSoundAlias);
  }
}

void PlaneDrop::PlaneDropDone(BSObject* dropped) {
  // Without a sender that has a trigger, the last known landing position stays and is what the
  // report group receives.
  if (dropped != nullptr && dropped->GetTrigger() != nullptr) dropped->GetTrigger()->GetPosition(m_landingPosition);
  m_dropped = false;
  m_dropReported = true;
  SendToGroup(kReportGroupsField, kLandedMessage, &m_landingPosition);
}

void PlaneDrop::SendToGroup(uint32_t groupsField, uint32_t message, void* data) {
  const FlexPropList groups = GetProperty().GetList(groupsField);
  if (groups.GetCount() == 0) return;
  BSSendMessageToGroup(groups.Get(0), message, GetBSObject(), GetTrigger(), nullptr, data);
}

void PlaneDrop::Action_Setup(IContext& context, const IEvent&, const Transition&) {
  PlaneDrop& self = PlaneDropOf(context);
  if (self.GetProperty().GetBool(kStartActiveField)) self.FireAtSelf(ScriptEvent::kArm, nullptr);
}

void PlaneDrop::Action_Activate(IContext& context, const IEvent&, const Transition&) { PlaneDropOf(context).Activate(); }

void PlaneDrop::Action_RequestPlaneDrop(IContext& context, const IEvent& event, const Transition&) {
  const CVector3* target = RequestedPosition(event);
  if (target == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT, "PlaneDrop %s: a request without a finite position is refused.\n", PlaneDropOf(context).LSMContextBase::GetName());
    return;
  }
  PlaneDropOf(context).RequestPlaneDrop(*target);
}

// Only a script message names the dropped object.
void PlaneDrop::Action_PlaneDropDone(IContext& context, const IEvent& event, const Transition&) {
  const BSMessageEvent* message = event.AsBSMessageEvent();
  if (message == nullptr) return;
  PlaneDropOf(context).PlaneDropDone(message->GetSender());
}
