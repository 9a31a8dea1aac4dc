/*
 * Steps a squad's anchor through the world and lays a grid of standing places around it.
 * SquadMovePosition picks the target, which a nearby enemy squad may replace, then updates
 * m_position and m_heading and returns a state that the behaviour uses to choose its next wait.
 * ComputeFormation reads that position and heading together with m_cellSize, so it belongs after
 * the move. The path lives in m_pathController, so PathFindToObjective has to run before
 * TraversePath.
 */
#include "ai/squads/SquadPosition.h"

#include "ai/nav/SolutionNode.h"
#include "ai/squads/Gps.h"
#include "ai/squads/GpsManager.h"
#include "ai/squads/ObjectivePoint.h"
#include "ai/squads/SquadBhv.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

using AI::ObjectivePoint;

// Row order is priority: three members in row 0 ask for (0, 2), (-1, 1) and (1, 1), a wedge with
// its point forward. Later cells serve larger squads and replace earlier ones that merged on the
// network.
const SquadPosition::Cell SquadPosition::kFormationsDefinition[kFormationCount][kCells] = {
    {{0, 2}, {-1, 1}, {1, 1}, {-2, 0}, {2, 0}, {-2, -2}, {2, -2}, {0, 1}, {-1, 0}, {1, 0}, {-2, -1}, {2, -1}, {-1, -2},
     {1, -2}, {-1, 2}, {1, 2}, {-2, 1}, {2, 1}, {0, 0}, {-1, -1}, {1, -1}, {0, -2}, {0, -1}, {-2, 2}, {2, 2}},
    {{0, 2}, {1, 1}, {2, 0}, {-1, 1}, {0, 0}, {1, -1}, {-1, -1}, {1, 2}, {2, 1}, {-1, 2}, {0, 1}, {1, 0}, {2, -1},
     {-2, 1}, {-1, 0}, {0, -1}, {1, -2}, {-2, 0}, {0, -2}, {-2, -1}, {-1, -2}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}},
    {{0, 2}, {-1, 1}, {-2, 0}, {1, 1}, {0, 0}, {-1, -1}, {1, -1}, {-1, 2}, {-2, 1}, {1, 2}, {0, 1}, {-1, 0}, {-2, -1},
     {2, 1}, {1, 0}, {0, -1}, {-1, -2}, {2, 0}, {0, -2}, {2, -1}, {1, -2}, {-2, 2}, {2, 2}, {-2, -2}, {2, -2}},
    {{0, 1}, {-1, 1}, {1, 1}, {-2, 1}, {2, 1}, {-1, -1}, {1, -1}, {0, 0}, {-1, 0}, {1, 0}, {-2, 0}, {2, 0}, {-1, -2},
     {1, -2}, {-1, 2}, {0, 2}, {1, 2}, {-2, -1}, {0, -1}, {2, -1}, {0, -2}, {-2, 2}, {2, 2}, {-2, -2}, {2, -2}},
    {{0, 2}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}, {-1, -1}, {1, -1}, {-1, -2}, {1, -2}, {-1, 2}, {1, 2}, {0, 1}, {0, 0},
     {0, -1}, {0, -2}, {-2, 1}, {2, 1}, {-2, 0}, {2, 0}, {-2, -1}, {2, -1}, {-2, -2}, {2, -2}, {-2, 2}, {2, 2}},
    {{-1, 2}, {1, 2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {0, -2}, {-1, -2}, {1, -2}, {0, 2}, {-2, 0}, {2, 0}, {-1, 1},
     {1, 1}, {-1, -1}, {1, -1}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}, {0, 0}, {-2, 2}, {2, 2}, {-2, -2}, {2, -2}},
    {{-2, 1}, {2, 2}, {1, -2}, {-2, 2}, {2, 1}, {1, -1}, {-2, 0}, {2, 0}, {-1, -1}, {-1, 0}, {1, 0}, {0, -1}, {-1, 1},
     {1, 1}, {0, -2}, {-1, 2}, {1, 2}, {-1, -2}, {-2, -1}, {2, -1}, {-2, -2}, {2, -2}, {0, 2}, {0, 1}, {0, 0}},
};

namespace {

constexpr float kNearZeroSquared = 0.000001f;
constexpr float kStride = 8.0f;
constexpr float kFastStride = 16.0f;
// 22.5 degrees, the angle by which a stand-off point is turned to one side of the direct line to
// the threat.
constexpr float kThreatAngle = kestrel::core::kPi / 8.0f;
constexpr float kSnapDistance = 2.0f;
constexpr float kDefaultPositionRadius = 10.0f;
// This default and the next replace only a negative setting, so a point can ask for 0; the default
// radius above replaces 0 as well.
constexpr float kDefaultEngagement = 20.0f;
constexpr float kDefaultMaintain = 5.0f;

// Rounded half away from zero, then kept within the grid.
int CellIndex(float value) {
  // The cast truncates toward zero, hence the half added by sign: -1.6 becomes -2.1 and then -2.
  // The limits below keep i + 2 and j + 2 valid as indices into the 5 x 5 grid.
  const int index = value > 0.0f ? static_cast<int>(value + 0.5f) : static_cast<int>(value - 0.5f);
  return index < -2 ? -2 : (index > 2 ? 2 : index);
}

float SquadRadius(const Gps& squad) {
  const float radius = squad.GetObjectiveController().GetSquadRadius();
  return radius > 0.0f ? radius : kDefaultPositionRadius;
}

// v scaled to unit length; zero when its length is 0 or not a normal number.
CVector3 NormalisedOrZero(const CVector3& v) {
  const float length = v.Length();
  // The negated comparison is true for NaN as well, and the upper bound turns infinity away.
  if (!(length > 0.0f) || length != length || length > 3.4e38f) return {0.0f, 0.0f, 0.0f};
  return v * (1.0f / length);
}

}  // namespace

// A cell size of 10 gives a spacing of 4, so cell (1, 2) lies 4 to the right and 8 forward before
// the turn by the heading. The height is the anchor's own.
CVector3 SquadPosition::Cell2Position(int i, int j) const {
  const float s = Spacing();
  CVector3 offset(s * static_cast<float>(i), s * static_cast<float>(j), 0.0f);
  offset.RotateAboutZ(m_heading);
  return {m_position.x + offset.x, m_position.y + offset.y, m_position.z};
}

// The inverse of Cell2Position. Points off the grid fall into a border cell: at spacing 4, an x of
// 13 gives 3.25, rounds to 3 and is limited to 2.
void SquadPosition::Position2Cell(const CVector3& point, int& i, int& j) const {
  CVector3 v = point - m_position;
  v.RotateAboutZ(-m_heading);
  const float s = Spacing();
  i = CellIndex(v.x / s);
  j = CellIndex(v.y / s);
}

void SquadPosition::ComputeFormation(int formation, int count, FormationPattern& out) const {
  // Reset before the range check, so an unknown formation yields a slot count of 0, which the
  // caller tests.
  out = FormationPattern();
  if (formation < 0 || formation >= kFormationCount) return;
  for (int k = 0; k < kCells && out.slotCount < count; ++k) {
    const Cell& cell = kFormationsDefinition[formation][k];
    const CVector3 wanted = Cell2Position(cell.i, cell.j);
    // Refinement can shift the point into another cell, so the occupied cell is worked out again
    // from the refined point rather than taken from the table.
    const CVector3 refined = m_pathController.GetRefinedPosition(m_position, wanted, m_cellSize);
    int i = 0, j = 0;
    Position2Cell(refined, i, j);
    if (out.grid[i + 2][j + 2] != nullptr) continue;  // two refined points in one cell: one slot
    FormationPattern::Slot& slot = out.slots[out.slotCount++];
    slot.i = i;
    slot.j = j;
    slot.position = refined;
    // The grid points into this same pattern's slots, so a copied pattern would still refer to the
    // original's slots.
    out.grid[i + 2][j + 2] = &slot;
  }
}

bool SquadPosition::GetCurrentObjective(Gps& squad, SquadBhv& behavior, CVector3& position, CVector3& look) {
  CVector3 direction;
  behavior.GetObjectivePositionOrientation(position, direction);
  look = position + direction;
  // The player's squad keeps to its player or his command and is not drawn away by enemies.
  if (behavior.IsPlayerSquad() || squad.GetObjectiveController().GetObjectiveProperty(ObjectivePoint::kNoThreatSearch))
    return false;
  Gps* threat = SearchCurrentThreat(squad, position);
  if (threat == nullptr) return false;
  ComputeThreatObjective(squad, *threat, position, look);
  return true;
}

Gps* SquadPosition::SearchCurrentThreat(Gps& squad, const CVector3& objective) const {
  const AI::ObjectiveController& objectives = squad.GetObjectiveController();
  const float breaking = objectives.GetSquadBreakingDistance();
  const float ownEngagement = objectives.GetSquadEngagementDistance();
  const float engagement = ownEngagement >= 0.0f ? ownEngagement : kDefaultEngagement;
  const int32_t side = squad.GetBehavior()->GetSide();
  const CVector3 own = squad.GetCurrentPosition();
  Gps* best = nullptr;
  float bestDistance = 0.0f;
  int index = 0;
  const GpsManager& manager = GpsManager::Instance();
  for (Gps* candidate = manager.GetNextSquad(index); candidate != nullptr; candidate = manager.GetNextSquad(index)) {
    const GpsBehavior* other = candidate->GetBehavior();
    if (candidate == &squad || other == nullptr || other->GetKind() != kGpsBehaviorStandard || other->IsEmpty() ||
        other->GetSide() == side)
      continue;
    const CVector3 there = candidate->GetCurrentPosition();
    const float distance = own.DistanceXY(there);
    const float reach = engagement + SquadRadius(squad) + SquadRadius(*candidate);
    // With the default engagement distance and radii of 10 each, reach is 20 + 10 + 10 = 40. The
    // second test keeps the squad from being drawn far from its objective; a breaking distance of
    // 0 or less admits no threat.
    if (!(distance < reach) || !(there.DistanceXY(objective) < breaking)) continue;
    // The strict comparison keeps the first squad found when two are equally near.
    if (best == nullptr || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

void SquadPosition::ComputeThreatObjective(Gps& squad, Gps& threat, CVector3& position, CVector3& look) {
  const float ownMaintain = squad.GetObjectiveController().GetSquadMaintainDistance();
  // Both radii are added so that the gap lies between the squads' edges: 5 + 10 + 10 puts the
  // anchors 25 apart by default.
  const float stand = (ownMaintain >= 0.0f ? ownMaintain : kDefaultMaintain) + SquadRadius(squad) + SquadRadius(threat);
  const CVector3 a = squad.GetCurrentPosition();
  const CVector3 b = threat.GetCurrentPosition();
  CVector3 u = NormalisedOrZero(b - a);
  // The side is drawn anew on each call, so successive steps against the same threat can switch
  // flanks.
  const float angle = MathFunRandomReal(-1.0f, 1.0f) < 0.0f ? -kThreatAngle : kThreatAngle;
  u.RotateAboutZ(angle);
  u *= stand;
  position = b - u;
  const CVector3 refined = m_pathController.GetRefinedPosition(b, position, 2.0f * stand);
  // The squad holds its ground unless the stand-off point is reachable unchanged.
  if (refined.DistanceXY(position) == 0.0f) {
    position = refined;
  } else {
    position = a;
  }
  // Set in both cases, so a squad that holds its ground still has the threat as its look point.
  look = b;
}

bool SquadPosition::PathFindToObjective(const CVector3& from, const CVector3& to) {
  AI::Pathfinding::PathFindInfo info;
  info.startPosition = from;
  info.endPosition = to;
  info.destinationInfo = 1;
  info.motionSpeedClass = 2;
  return m_pathController.Pathfind(info) != -1;
}

// Adds up horizontal legs between node entries and cuts the one that passes the distance: with
// nodes 5 and 12 along a straight line, a distance of 8 stops 3 into the second leg. With no nodes
// it returns the start.
CVector3 SquadPosition::TraversePath(const CVector3& start, float distance) const {
  float walked = 0.0f;
  CVector3 previous = start;
  for (uint32_t n = 0; n < m_pathController.GetSolutionCount(); ++n) {
    const AI::Pathfinding::ISolutionNode* node = m_pathController.GetSolutionNode(n);
    if (node == nullptr) continue;
    const CVector3 p = node->GetEntryPosition();
    const float e = previous.DistanceXY(p);
    if (walked + e >= distance) {
      CVector3 step = p - previous;
      step.SetLength(distance - walked);
      return previous + step;
    }
    walked += e;
    previous = p;
  }
  return previous;
}

int32_t SquadPosition::SquadMovePosition(Gps& squad, SquadBhv& behavior) {
  CVector3 objective, look;
  const bool engaged = GetCurrentObjective(squad, behavior, objective, look);
  const float facing = MathFunAtan2F(look.x - objective.x, look.y - objective.y);
  // Standing on the objective ends the step early, before a path is requested, and the position
  // stays untouched.
  if (objective.DistanceSquaredXY(m_position) <= kNearZeroSquared) {
    // A signed difference: only a facing below the heading is taken over.
    if (m_heading - facing > kNearZeroSquared) m_heading = facing;
    return kAtObjective;
  }
  CVector3 next, lookPoint;
  int32_t state;
  if (engaged) {
    // The anchor goes to the stand-off point in one jump, without a path; the members walk there
    // on their own micro objectives.
    next = objective;
    lookPoint = look;
    state = kEngaging;
  } else {
    const bool fast = squad.GetObjectiveController().GetObjectiveProperty(ObjectivePoint::kFastAdvance);
    const float stride = fast ? kFastStride : kStride;
    PathFindToObjective(m_position, objective);
    // Looking two strides ahead turns the formation toward where the path leads next, not just
    // along the current leg.
    const CVector3 far = TraversePath(m_position, 2.0f * stride);
    next = TraversePath(m_position, stride);
    lookPoint = far;
    state = kStriding;
    // Both points coincide when the path ends within one stride. With a stride of 8, a path of 6
    // gives its end twice and counts as reaching; a path of 12 gives 8 and 12 and is still
    // striding.
    if (far.DistanceSquaredXY(next) == 0.0f) {
      lookPoint = look;
      state = kReachingObjective;
    }
  }
  // Snapped before it is stored, because the formation takes its height from m_position and the
  // heading below is measured from the final point.
  Physics::SnapPositionToEnvironment(next, kSnapDistance, CLSN_ID_ENVIRONMENT_ONLY);
  m_position = next;
  m_heading = MathFunAtan2F(lookPoint.x - next.x, lookPoint.y - next.y);
  return state;
}
