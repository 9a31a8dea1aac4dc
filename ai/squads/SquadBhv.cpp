/*
 * Moves a squad as one body: an anchor steps toward an objective, a formation is laid around it,
 * and members receive the places as micro objectives. Update drives this, with timed avoidance
 * checks first, then placing the anchor once, deciding on a step, moving, and only then laying the
 * formation, since places are measured from the anchor's new position and heading. Messages
 * between updates merely set m_move, m_recompute and m_membersChanged, which the next Update acts
 * on and clears. Members hold a current and a next objective; formations write the next one, and
 * IsSquadLocked or SetupNewMicroObjectives passes it on.
 */
#include "ai/squads/SquadBhv.h"

#include <cmath>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/ObjectiveRefinementStrategy.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "core/GameTicks.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "scene/SceneNode.h"
#include "vehicles/CVehicle.h"

using AI::ObjectivePoint;

namespace {

constexpr float kDefaultThreshold = 6.0f;
constexpr float kDefaultRadius = 10.0f;
// The player's squad stays put while the player stands this near its anchor.
constexpr float kPlayerNearSquared = 9.0f;
constexpr float kPlayerNearHeight = 1.0f;
// Player avoidance: checked every 0.7 s; objectives nearer than 2 to the player move 3
// to his side.
constexpr float kPlayerAvoidancePeriod = 0.7f;
constexpr float kPlayerClearance = 2.0f;
constexpr float kPlayerSideStep = 3.0f;

// Vehicle avoidance: an objective that would move by less than this stays.
constexpr float kVehicleMinimumShift = 1.0f;
// The share of the way from straight out of the zone to straight across the
// vehicle's heading that a moved objective goes.
constexpr float kAcrossShare = 0.3f;
// A member standing in the zone whose objective lies out of it, in a direction from
// the vehicle within this cosine of the member's own, walks out unhelped.
constexpr float kWalkOutCosine = 0.8f;

// The unit vector of v; zero when its length is 0 or not a normal number.
CVector3 Normalised(const CVector3& v) {
  // Zero, subnormal, infinite and NaN lengths fail std::isnormal, so the scale below stays finite.
  // The zone test counts on the zero vector that comes back when a member stands along the
  // vehicle's heading.
  const float length = v.Length();
  if (!std::isnormal(length)) return CVector3(0.0f, 0.0f, 0.0f);
  return v * (1.0f / length);
}

CVector3 OnNetwork(CVector3 point) {
  // The call writes the network point into its argument; taking the point by value keeps the
  // caller's vector unchanged.
  AI::Pathfinding::PathfinderManager::Instance()->GetClosestPointAndPathNode(point);
  return point;
}

// A member without an agent or a body counts as standing at the world origin, and the lock and
// avoidance tests measure from there.
CVector3 AgentPosition(const SoldierAI* agent) {
  const SceneNode* body = agent != nullptr ? agent->GetGameObject() : nullptr;
  return body != nullptr ? body->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// Without a squad a flag reads as unset, so a message that arrives then asks for no step.
bool SquadBhv::HasPointFlag(uint32_t flag) const {
  return m_squad != nullptr && m_squad->GetObjectiveController().GetObjectiveProperty(flag);
}

float SquadBhv::SquadRadius() const {
  const float radius = m_squad->GetObjectiveController().GetSquadRadius();
  return radius > 0.0f ? radius : kDefaultRadius;
}

// Squared so that callers can compare it with squared distances: the default 6 becomes 36.
float SquadBhv::ThresholdSquared() const {
  const float point = m_squad->GetObjectiveController().GetMicroObjectiveThreshold();
  const float threshold = point > 0.0f ? point : kDefaultThreshold;
  return threshold * threshold;
}

// A registered player keeps the squad going with no members, so the anchor still follows him; that
// is why Update checks the member count separately before avoidance.
bool SquadBhv::IsEmpty() const { return m_player == nullptr && GpsBehavior::IsEmpty(); }

int32_t SquadBhv::GetSide() const {
  if (m_player != nullptr) return SceneNodeCast<IAvatarContext>(m_player)->GetTeamEnum();
  return GpsBehavior::GetSide();
}

// A joining member asks for new places around the anchor where it stands, without a step. The
// other handled messages force a step on a fast-advance point, past the lock test and the wait.
void SquadBhv::ProceedGpsMessage(GpsMessage message) {
  switch (message) {
    case kGpsMessageMemberJoined:
      m_membersChanged = true;
      m_recompute = true;
      break;
    case kGpsMessagePlayerRegistered:
    case kGpsMessageObjectiveChanged:
    case kGpsMessageBehaviorSet:
      if (HasPointFlag(ObjectivePoint::kFastAdvance)) {
        m_move = true;
        m_recompute = true;
      }
      break;
    default: break;
  }
}

// The command outlasts this call and picks the formation whenever places are computed; the
// position is read only for kMoveToCommand. No flag is raised, so a new formation appears with the
// next recompute.
void SquadBhv::HandlePlayerSquadCommand(uint32_t command, const CVector3& position) {
  if (command == Gps::kNoCommand) return;
  m_command = command;
  m_commandedPosition = OnNetwork(position);
}

void SquadBhv::Update(float dt) {
  const float seconds = dt * kSecondsPerTick;
  m_timeSinceLastMove += seconds;
  if (!IsEmpty()) {
    if (m_squad->GetMemberCount() > 0 && HasPointFlag(ObjectivePoint::kAvoidVehicles)) {
      // The countdown starts at 0, so the first check comes on the first update that gets here. It
      // is then set to the full period, so one update runs at most one check however long dt was.
      m_vehicleAvoidanceCountdown -= seconds;
      if (m_vehicleAvoidanceCountdown <= 0.0f) {
        GpsManager::Instance().CollideWithVehicles(this);
        m_vehicleAvoidanceCountdown =
            (m_player != nullptr ? s_playerSquadVehicleAvoidanceData : s_vehicleAvoidanceData).period;
      }
    }
    if (m_squad->GetMemberCount() > 0 && HasPointFlag(ObjectivePoint::kAvoidPlayer)) {
      m_playerAvoidanceCountdown -= seconds;
      if (m_playerAvoidanceCountdown <= 0.0f) {
        SceneNode* avatar = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
        const IAvatarContext* context = SceneNodeCast<IAvatarContext>(avatar);
        if (context != nullptr && context->IsPlayer()) CollideWithPlayer(avatar);
        m_playerAvoidanceCountdown = kPlayerAvoidancePeriod;
      }
    }
    InitSquadFormation();
    if (m_membersChanged) m_squad->SyncMemberSettings();
    // A message that already asked for a step or new places bypasses the lock and wait tests.
    // Otherwise RunSquadBehaviour may raise both flags, and the two lines below act on them at
    // once.
    if (!m_move && !m_recompute) RunSquadBehaviour();
    if (m_move) MoveSquadFormation();
    if (m_recompute) ComputeSquadFormation();
  }
  // Cleared for an empty squad too, so a request met by an empty squad is dropped rather than kept
  // until it fills.
  m_membersChanged = false;
  m_recompute = false;
  m_move = false;
}

// The anchor starts at the player, else at the first member, else at the origin, moved onto the
// network. kPlaced carries no wait in CanMoveSquad, so the first step can follow in the same
// update.
void SquadBhv::InitSquadFormation() {
  if (m_formationPlaced) return;
  CVector3 start(0.0f, 0.0f, 0.0f);
  if (m_player != nullptr) {
    start = m_player->GetPosition();
  } else if (m_squad->GetMemberCount() > 0) {
    start = AgentPosition(m_squad->GetMember(0)->GetAgent());
  }
  m_anchor.m_position = OnNetwork(start);
  m_anchor.m_heading = 0.0f;
  m_moveState = SquadPosition::kPlaced;
  m_formationPlaced = true;
}

void SquadBhv::RunSquadBehaviour() {
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) {
    const SoldierAI* agent = m_squad->GetMember(m)->GetAgent();
    // A single agent at level 2 holds back the whole squad's step for this update.
    if (agent != nullptr && agent->GetAILOD() == 2) return;
  }
  if (IsSquadLocked() && CanMoveSquad()) {
    m_recompute = true;
    m_move = true;
  }
}

// Decides whether the members are in place and, in the default case, also hands out their places.
// With no members it is false on a fast-advance point and true otherwise.
bool SquadBhv::IsSquadLocked() {
  const float thresholdSquared = ThresholdSquared();
  const int32_t count = m_squad->GetMemberCount();
  const bool fast = HasPointFlag(ObjectivePoint::kFastAdvance);
  if (fast || HasPointFlag(ObjectivePoint::kAllMembersLock)) {
    int32_t there = 0;
    for (int32_t m = 0; m < count; ++m) {
      const GpsMemberController& member = *m_squad->GetMember(m);
      // A member with no micro objective has nowhere to go and counts as arrived.
      if (!member.IsMicroObjectiveSet()) {
        ++there;
        continue;
      }
      CVector3 objective;
      member.GetMicroObjective(objective);
      if (AgentPosition(member.GetAgent()).DistanceSquaredXY(objective) <= thresholdSquared) ++there;
    }
    // Two of 5 members give 0.4 and are enough; 2 of 6 give 0.33, so a third must arrive. The
    // count test comes first to avoid dividing by zero.
    if (fast) return count > 0 && static_cast<float>(there) / static_cast<float>(count) >= 0.4f;
    return there == count;
  }
  // Members set off in order: each receives its next place as its current one, and the loop stops
  // at the first still too far from it. Those after it keep what they had until a later update
  // gets past it.
  for (int32_t m = 0; m < count; ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    member.SetMicroObjective(member.GetNextMicroObjective());
    if (AgentPosition(member.GetAgent()).DistanceSquaredXY(member.GetNextMicroObjective()) > thresholdSquared)
      return false;
  }
  return true;
}

// The wait depends on what the last step did; states without a case, such as kPlaced, need none.
bool SquadBhv::CanMoveSquad() const {
  float wait = 0.0f;
  switch (m_moveState) {
    case SquadPosition::kAtObjective:
    case SquadPosition::kReachingObjective: wait = m_player != nullptr ? 2.0f : 5.0f; break;
    case SquadPosition::kEngaging: wait = 12.0f; break;
    case SquadPosition::kStriding: wait = HasPointFlag(ObjectivePoint::kFastAdvance) ? 0.0f : 5.0f; break;
    default: break;
  }
  return m_timeSinceLastMove >= wait;
}

void SquadBhv::MoveSquadFormation() {
  m_moveState = m_anchor.SquadMovePosition(*m_squad, *this);
  m_timeSinceLastMove = 0.0f;
}

void SquadBhv::ComputeSquadFormation() {
  // The next places must be computed before they are handed on, or members would be given those of
  // the previous formation.
  ComputeNextMicroObjectives();
  SetupNewMicroObjectives();
}

// Commands 1 to 6 map to rows 0 to 5 of the formation table and regroup to row 6; following and
// moving to a place reuse row 0. On -1 the caller leaves the places as they are.
int SquadBhv::FormationOfCommand(uint32_t command) {
  if (command >= 1 && command <= 6) return static_cast<int>(command) - 1;
  if (command == Gps::kRegroupCommand) return 6;
  if (command == Gps::kFollowCommand || command == Gps::kMoveToCommand) return 0;
  return -1;
}

void SquadBhv::ComputeNextMicroObjectives() {
  const int formation = FormationOfCommand(m_command);
  if (formation < 0) return;
  const float radius = m_squad->GetObjectiveController().GetSquadRadius();
  // Set before ComputeFormation, which spaces the grid by it; it has to be above 0 because
  // Position2Cell divides by the spacing.
  m_anchor.m_cellSize = radius > 0.0f ? radius : kDefaultRadius;
  const int32_t count = m_squad->GetMemberCount();
  if (count < 1) return;
  SquadPosition::FormationPattern pattern;
  m_anchor.ComputeFormation(formation, count, pattern);
  if (pattern.slotCount == 0) return;
  // Slots can be fewer than members, when cells merge on the network or the squad exceeds 25, so
  // places are shared: with 5 slots the sixth member, m = 5, gets slot 0 again.
  for (int32_t m = 0; m < count; ++m)
    m_squad->GetMember(m)->SetNextMicroObjective(pattern.slots[m % pattern.slotCount].position);
}

void SquadBhv::SetupNewMicroObjectives() {
  const bool everyMember =
      HasPointFlag(ObjectivePoint::kAllMembersLock) || HasPointFlag(ObjectivePoint::kFastAdvance);
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    // By default a member still holding a place keeps it here and gets the new one from
    // IsSquadLocked in its turn; with either flag all set off together.
    if (everyMember || !member.IsMicroObjectiveSet()) member.SetMicroObjective(member.GetNextMicroObjective());
  }
}

void SquadBhv::GetObjectivePositionOrientation(CVector3& position, CVector3& direction) const {
  if (m_player == nullptr) {
    position = m_squad->GetObjectiveController().GetPosition();
    direction = m_squad->GetObjectiveController().GetDirectionVector();
    return;
  }
  position = m_command == Gps::kMoveToCommand ? m_commandedPosition : OnNetwork(m_player->GetPosition());
  const CVector3& anchor = m_anchor.m_position;
  // A target 2.5 away gives 6.25, within 9, and the squad stays; 1.5 higher at the same spot, it
  // is followed. Staying means returning the anchor's own position, so SquadMovePosition reports
  // kAtObjective.
  if (anchor.DistanceSquaredXY(position) > kPlayerNearSquared || anchor.z - position.z > kPlayerNearHeight ||
      position.z - anchor.z > kPlayerNearHeight) {
    m_player->GetForward(direction);
    return;
  }
  position = anchor;
  direction = CVector3(0.0f, 1.0f, 0.0f);
  direction.RotateAboutZ(m_anchor.m_heading);
}

void SquadBhv::CollideWithPlayer(SceneNode* player) {
  if (!m_formationPlaced || player == nullptr) return;
  const CVector3 q = player->GetPosition();
  const float radius = SquadRadius();
  // This distance includes height, while the test on each objective below is horizontal.
  if (q.DistanceSquared(m_anchor.m_position) > radius * radius) return;
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    if (!member.IsMicroObjectiveSet()) continue;
    CVector3 objective;
    member.GetMicroObjective(objective);
    if (q.DistanceSquaredXY(objective) >= kPlayerClearance * kPlayerClearance) continue;
    // To the right of the line from the player to the objective.
    CVector3 side = (objective - q).Cross(CVector3(0.0f, 0.0f, 1.0f));
    // For an objective at (0, 1) from the player the cross product gives (1, 0), so the new place
    // is tried 3 to the right of the player himself, not of the old objective.
    side.z = 0.0f;
    side.SetLength(1.0f);
    AI::Pathfinding::ObjectiveRefinementStrategy strategy(m_anchor.m_position, q + side * kPlayerSideStep, radius);
    AI::Pathfinding::PathfinderManager::Instance()->ExecuteStrategy(nullptr, strategy, 1);
    member.SetMicroObjective(strategy.GetBestPosition());
    // The next place is overwritten too, since IsSquadLocked may copy it over the current one and
    // would undo the shift.
    member.SetNextMicroObjective(strategy.GetBestPosition());
  }
}

void SquadBhv::CollideWithVehicle(CVehicle* vehicle) {
  if (vehicle == nullptr) return;
  // Whether the vehicle may drive is tested first, so a motionless one gets the round zone for the
  // player's squad as well.
  const VehicleAvoidanceData& data = !vehicle->MayDrive() ? s_motionlessVehicleAvoidanceData
                                     : m_player != nullptr ? s_playerSquadVehicleAvoidanceData
                                                           : s_vehicleAvoidanceData;
  for (int32_t m = 0; m < m_squad->GetMemberCount(); ++m) {
    GpsMemberController& member = *m_squad->GetMember(m);
    SoldierAI* agent = member.GetAgent();
    // Without a micro objective the member's objective is where it stands.
    CVector3 goal;
    member.GetMicroObjective(goal);
    if (!CollideWithVehicle(data, *vehicle, AgentPosition(agent), goal)) continue;
    member.SetMicroObjective(goal);
    member.SetNextMicroObjective(goal);
    if (agent != nullptr) agent->InterruptAI(0);
  }
}

bool SquadBhv::CollideWithVehicle(const VehicleAvoidanceData& data, const CVehicle& vehicle, const CVector3& from,
                                  CVector3& goal) const {
  const CVector3 p = vehicle.GetPosition();
  const float fromSquared = p.DistanceSquaredXY(from);
  const float goalSquared = p.DistanceSquaredXY(goal);
  // The front radius is the furthest reach of the zone in each of the data sets, so two points
  // beyond it settle the matter without computing directions.
  const float frontSquared = data.frontRadius * data.frontRadius;
  if (fromSquared > frontSquared && goalSquared > frontSquared) return false;
  CVector3 forward;
  vehicle.GetForward(forward);
  const CVector3 a = Normalised(from - p);
  const CVector3 b = Normalised(goal - p);
  // The zone's radius in a direction: the front radius ahead, the rear one behind.
  const auto radiusToward = [&](const CVector3& direction) {
    // With radii 6 and 12 and a unit forward vector this gives 12 ahead, 9 abeam and 6 behind.
    // With equal radii the zone is a circle.
    return data.rearRadius + 0.5f * (1.0f + direction.Dot(forward)) * (data.frontRadius - data.rearRadius);
  };
  const float fromRadius = radiusToward(a);
  const float goalRadius = radiusToward(b);
  const float fromRadiusSquared = fromRadius * fromRadius;
  const float goalRadiusSquared = goalRadius * goalRadius;
  // The member walks out of the zone on the side where it stands.
  if (goalSquared > goalRadiusSquared && fromSquared < fromRadiusSquared && a.Dot(b) > kWalkOutCosine) return false;
  // Neither point is in the zone.
  if (fromSquared >= fromRadiusSquared && goalSquared >= goalRadiusSquared) return false;
  // Across the vehicle's heading toward the member (zero when it stands along it).
  const CVector3 across = Normalised(forward.Cross(a)).Cross(forward);
  // A member straight ahead has a zero across vector, so direction is 0.7 of a: with radius 12 and
  // clearance 8 the candidate lies 0.7 * 20 = 14 out, still past the edge. A member abeam has
  // across equal to a and gets the full distance.
  const CVector3 direction = a + (across - a) * kAcrossShare;
  // Built on the member's direction rather than the goal's, so the member leaves on its own side
  // instead of crossing the vehicle's path.
  const CVector3 candidate = p + direction * (fromRadius + data.clearance);
  // A true result makes the caller interrupt the agent, so a negligible shift must not count as a
  // move.
  if (goal.DistanceSquaredXY(candidate) < kVehicleMinimumShift * kVehicleMinimumShift) return false;
  AI::Pathfinding::ObjectiveRefinementStrategy strategy(from, candidate, SquadRadius());
  AI::Pathfinding::PathfinderManager::Instance()->ExecuteStrategy(nullptr, strategy, 1);
  goal = strategy.GetBestPosition();
  return true;
}
