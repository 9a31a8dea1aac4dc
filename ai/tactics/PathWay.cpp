/*
 * Turns one path request into way points at the end of the caller's list, so that several
 * stretches can be appended to the same list in turn.
 */
#include "ai/tactics/PathWay.h"

#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/nav/SolutionNode.h"
#include "platform/os/OSReport.h"

namespace AI::PathWay {

namespace {

// Adds an inner point while room is left for the stretch's end after it.
bool AddInner(const CVector3& point, CLocomotionAction::WayPoints& way) {
  // In a list of 8 places, an inner point is taken at 6 points (7 < 8) but refused at 7, which
  // leaves the last place for the end.
  if (way.size() + 1 >= way.capacity()) return false;
  return way.push_back(point);
}

}  // namespace

bool AppendStretch(SoldierAI& agent, const CVector3& from, const CVector3& to, CLocomotionAction::WayPoints& way) {
  Pathfinding::PathfinderController& paths = agent.GetPathfinderController();
  Pathfinding::PathFindInfo request;
  request.startPosition = from;
  request.endPosition = to;
  request.agent = &agent;
  bool whole = true;
  if (paths.Pathfind(request) == 1) {
    // The first and last nodes are skipped, since the end is added below from `to`; a solution of
    // two nodes or fewer adds no inner point.
    for (uint32_t node = 1; whole && node + 1 < paths.GetSolutionCount(); ++node) {
      const Pathfinding::ISolutionNode* step = paths.GetSolutionNode(node);
      if (step == nullptr) continue;
      whole = AddInner(step->GetEntryPosition(), way);
      if (whole && step->GetRig() != nullptr) whole = AddInner(step->GetExitPosition(), way);
    }
  }
  paths.ClearSolution();
  // push_back stands first so that the end is still tried after an inner point was refused.
  whole = way.push_back(to) && whole;
  if (!whole) {
    OSReport("AI: a walk holds at most %u way points; the way to (%.1f, %.1f, %.1f) is cut short\n",
             static_cast<unsigned>(way.capacity()), to.x, to.y, to.z);
  }
  return whole;
}

}  // namespace AI::PathWay
