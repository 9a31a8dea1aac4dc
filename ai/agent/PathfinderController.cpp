/*
 * Turns a path request into a list of nodes to walk. Pathfind answers an agent's very short trips
 * with a straight line; otherwise it runs a search through the shared PathfinderManager, and
 * EstablishSolution copies the result from the manager's path list into nodes owned here. With an
 * agent it then measures the path, picks the locomotion type from its length and moves the end
 * points onto rig aliases, in that order, since the alias choice needs the type and the type needs
 * the length. A plain query stops once the nodes are copied.
 */
#include "ai/agent/PathfinderController.h"

#include <cmath>

#include "ai/agent/SoldierAI.h"
#include "ai/nav/CAreaPathNode.h"
#include "ai/nav/SearchNode.h"
#include "ai/nav/SolutionNode.h"
#include "ai/rigs/CDefaultPathfinderStrategy.h"
#include "ai/rigs/RigController.h"
#include "core/MathFun.h"
#include "scene/SceneNode.h"

namespace AI::Pathfinding {

namespace {

// Speed classes up to this one walk long locomotion.
constexpr int32_t kLongLocomotionSpeedClass = 2;
// A rig turns only to an approach point at least this far off in x or y.
constexpr float kOrientTolerance = 0.01f;

bool SameGroundPoint(const CVector3& a, const CVector3& b) { return a.x == b.x && a.y == b.y; }

// The cast relies on a node without a rig being a SolutionPoint; a node with a rig gives null, so
// its position is not moved.
SolutionPoint* AsPoint(ISolutionNode* node) {
  return node != nullptr && node->GetRig() == nullptr ? static_cast<SolutionPoint*>(node) : nullptr;
}

}  // namespace

void PathfinderController::ClearSolution() {
  for (uint32_t i = m_count; i-- > 0;) {
    delete m_solution[i];
    m_solution[i] = nullptr;
  }
  m_count = 0;
}

void PathfinderController::Append(ISolutionNode* node) {
  if (m_count < kSolutionSlots) m_solution[m_count++] = node;
}

void PathfinderController::SetStraightSolution(const CVector3& start, const CVector3& end) {
  ClearSolution();
  Append(new SolutionPoint(start));
  Append(new SolutionPoint(end));
}

int PathfinderController::Pathfind(PathFindInfo& info) {
  ClearSolution();
  CVector3 start = info.startPosition;
  CVector3 end = info.endPosition;
  if (info.startRig != nullptr) info.startRig->GetPosition(start);
  if (info.endRig != nullptr) info.endRig->GetPosition(end);
  info.startAliasFound = 0;
  info.endAliasFound = 0;
  info.locomotionType = RuntimeRig::RigAlias::kLong;
  float distance = start.Distance(end);
  if (std::isnan(distance)) distance = INFINITY;
  if (info.agent != nullptr && distance < kNoSearchDistance) {
    SetStraightSolution(start, end);
    info.result = 1;
  } else {
    const CoverThreat threat = info.agent != nullptr ? info.agent->Targeting().GetCoverThreat() : CoverThreat{};
    // The strategy is handed the threat's address, so the threat must stay in scope until the
    // search is done.
    CDefaultPathfinderStrategy strategy(start, end, CDefaultPathfinderStrategy::kDefaultMaxCost,
                                        info.agent != nullptr ? &threat : nullptr);
    info.result = PathfinderManager::Instance()->ExecuteStrategy(info.agent, strategy, info.destinationInfo);
    if (info.result != 1) return info.result;
    EstablishSolution(strategy.GetStartPosition(), strategy.GetEndPosition());
  }
  if (info.agent == nullptr) return info.result;
  // The alias steps below read node 1 and node m_count - 2, so an agent's path needs at least two
  // nodes; a shorter one becomes a straight line.
  if (m_count < 2) {
    SetStraightSolution(start, end);
    info.result = 1;
  }
  info.locomotionType =
      info.motionSpeedClass <= kLongLocomotionSpeedClass ? RuntimeRig::RigAlias::kLong : RuntimeRig::RigAlias::kShort;
  info.pathLength = GetLastComputedPathLength(*info.agent);
  // With speed class 2, a path of 10 stays long, one of 4 becomes short and one of 0.3 gives none;
  // class 3 starts out as short.
  if (distance < kNoSearchDistance || info.pathLength < kNoSearchDistance) {
    info.locomotionType = RuntimeRig::RigAlias::kNone;
  } else if (info.pathLength < kShortPathLength) {
    info.locomotionType = RuntimeRig::RigAlias::kShort;
  }
  RuntimeRig::RigController& rigs = info.agent->GetRigController();
  if (info.startRig != nullptr && m_solution[1] != nullptr && AsPoint(m_solution[0]) != nullptr &&
      rigs.GetBestAlias(false, m_solution[1]->GetEntryPosition(), info.locomotionType, info.startRig,
                        info.startAlias)) {
    info.startAliasFound = 1;
    AsPoint(m_solution[0])->SetPosition(info.startAlias.position);
  }
  // In a two-node path the approach is the start point, perhaps just moved to its alias, so the
  // start must be settled first.
  ISolutionNode* approach = m_solution[m_count - 2];
  SolutionPoint* last = AsPoint(m_solution[m_count - 1]);
  if (info.endRig != nullptr && approach != nullptr && last != nullptr) {
    const CVector3 from = approach->GetExitPosition();
    // Turning comes first so that the alias is chosen for the rig's new placement.
    if (info.orientEndRig != 0) OrientRigToPath(*info.endRig, from);
    if (rigs.GetBestAlias(true, from, info.locomotionType, info.endRig, info.endAlias)) {
      info.endAliasFound = 1;
      last->SetPosition(info.endAlias.position);
    }
  }
  return info.result;
}

void PathfinderController::EstablishSolution(const CVector3& start, const CVector3& end) {
  ClearSolution();
  const SearchNode* first = PathfinderManager::Instance()->GetFirstPathNode();
  if (first == nullptr) return;
  if (!SameGroundPoint(start, first->GetEntryPoint())) Append(new SolutionPoint(start));
  const SearchNode* last = first;
  for (const SearchNode* node = first; node != nullptr && m_count < kMaxSearchSolution;
       node = static_cast<const SearchNode*>(node->GetNextElement())) {
    Append(node->CreateSolutionNode());
    last = node;
  }
  // The end is added only when the last node's area holds it and a slot is left; otherwise the
  // path stops at that node.
  const CAreaPathNode* area = last->GetEntryAreaNode();
  if (m_count < kMaxSearchSolution && !SameGroundPoint(end, last->GetEntryPoint()) && area != nullptr &&
      area->ContainsPoint(end))
    Append(new SolutionPoint(end));
}

float PathfinderController::GetLastComputedPathLength(const SoldierAI& agent) const {
  const SceneNode* node = agent.GetGameObject();
  CVector3 walker = node != nullptr ? node->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
  float length = 0.0f;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_solution[i] == nullptr) continue;
    const CVector3 entry = m_solution[i]->GetEntryPosition();
    const CVector3 exit = m_solution[i]->GetExitPosition();
    // An agent at (0,0,0) with plain points at (0,0,0) and (3,4,0) gets 0 + 5 = 5; the
    // entry-to-exit part counts the way across a node.
    length += walker.Distance(entry) + entry.Distance(exit);
    walker = exit;
  }
  return length;
}

CVector3 PathfinderController::GetRefinedPosition(const CVector3& reference, const CVector3& wanted,
                                                  float radius) const {
  return PathfinderManager::Instance()->GetRefinedPosition(reference, wanted, radius);
}

void PathfinderController::OrientRigToPath(RuntimeRig::IRigInstance& rig, const CVector3& approach) {
  CVector3 position;
  rig.GetPosition(position);
  const CVector3 d = approach - position;
  if (std::fabs(d.x) < kOrientTolerance && std::fabs(d.y) < kOrientTolerance) return;
  const float heading = MathFunAtan2F(d.x, d.y);
  // Both axes turn by the same heading and stay at right angles; height plays no part, so the rig
  // ends upright.
  CVector3 front(0.0f, 1.0f, 0.0f);
  CVector3 right(1.0f, 0.0f, 0.0f);
  front.RotateAboutZ(heading);
  right.RotateAboutZ(heading);
  CMatrix matrix(true);
  matrix.SetFront(front);
  matrix.SetRight(right);
  matrix.SetPos(position);
  rig.SetLocalToWorld(matrix);
}

}  // namespace AI::Pathfinding
