/*
 * Turns the current objective point into micro objectives for the squad's members. For the pathing
 * grunt and the platformer, messages only raise flags, and the next Update acts on them once,
 * however many arrived in between. The vehicle behaviour keeps no flags and passes the objective
 * on at each update.
 */
#include "ai/squads/SimpleSquadBehaviors.h"

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/squads/Gps.h"
#include "ai/squads/ObjectivePoint.h"
#include "scene/SceneNode.h"

namespace {

CVector3 NearestOnNetwork(CVector3 point) {
  AI::Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(point);
  return point;
}

CVector3 AgentPosition(const GpsMemberController& member) {
  const SceneNode* body = member.GetBody();
  return body != nullptr ? body->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The frame time plays no part.
void SetupSquadBhv::Update(float) {
  // The flags are cleared below even when the squad is empty, so a request raised without members
  // is dropped; the next member to join raises both again.
  if (!IsEmpty()) {
    const bool setup = m_setupNeeded;
    if (setup) Setup();
    if (m_membersChanged) m_squad->SyncMemberSettings();
    if (!setup) m_position = FirstMemberPosition();
  }
  m_setupNeeded = false;
  m_membersChanged = false;
}

void SetupSquadBhv::ProceedGpsMessage(GpsMessage message) {
  switch (message) {
    case kGpsMessageMemberJoined:
      m_setupNeeded = true;
      m_membersChanged = true;
      break;
    case kGpsMessageMemberLeft:
    case kGpsMessageObjectiveChanged:
    case kGpsMessageBehaviorSet: m_setupNeeded = true; break;
    default: break;
  }
}

CVector3 SetupSquadBhv::FirstMemberPosition() const {
  return m_squad->GetMemberCount() > 0 ? AgentPosition(*m_squad->GetMember(0)) : CVector3(0.0f, 0.0f, 0.0f);
}

// Divides by the member count, so it relies on the empty test in Update. With homes at x = 0 and
// 10 the centroid is 5, and an objective at x = 100 gives 95 and 105 before the move onto the
// network.
void PathingGruntBhv::Setup() {
  m_position = FirstMemberPosition();
  const int32_t count = m_squad->GetMemberCount();
  CVector3 sum(0.0f, 0.0f, 0.0f);
  for (int32_t m = 0; m < count; ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    // A home is recorded only once, so later setups reuse the first layout instead of wherever the
    // members stand by then.
    if (!member.IsHomePositionSet()) member.SetHomePosition(AgentPosition(member));
    sum += member.GetHomePosition();
  }
  const float n = static_cast<float>(count);
  const CVector3 centroid(sum.x / n, sum.y / n, sum.z / n);
  const CVector3 objective = m_squad->GetObjectiveController().GetPosition();
  for (int32_t m = 0; m < count; ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    member.SetMicroObjective(NearestOnNetwork(member.GetHomePosition() - centroid + objective));
  }
}

void PlatformerBhv::Setup() {
  m_position = FirstMemberPosition();
  // One network lookup serves the whole squad, as the target is shared.
  const CVector3 objective = NearestOnNetwork(m_squad->GetObjectiveController().GetPosition());
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) m_squad->GetMember(m)->SetMicroObjective(objective);
}

// A vehicle's crew holds its fire while the point searches no threats, and drives at
// its alternate speed while the point asks for a fast advance.
void VehicleBhv::Update(float) {
  if (IsEmpty()) return;
  GpsMemberController& vehicle = *m_squad->GetMember(0);
  const AI::ObjectiveController& objectives = m_squad->GetObjectiveController();
  vehicle.SetMicroObjective(objectives.GetPosition());
  // A vehicle member without a crew agent still gets its micro objective above.
  if (ISquadVehicleCrew* crew = vehicle.GetVehicleAgent()) {
    crew->SetHold(objectives.GetObjectiveProperty(AI::ObjectivePoint::kNoThreatSearch));
    crew->SetAlternateSpeed(objectives.GetObjectiveProperty(AI::ObjectivePoint::kFastAdvance));
  }
  m_position = AgentPosition(vehicle);
}
