/*
 * Turns one path search into way points added behind those already in the list, so stretches can
 * be chained.
 */
#include "ai/PathWay.h"

#include "ai/PathfinderController.h"
#include "ai/SoldierAI.h"
#include "ai/SolutionNode.h"

namespace AI::PathWay {

void AppendStretch(SoldierAI& agent, const CVector3& from, const CVector3& to, std::vector<CVector3>& way) {
  Pathfinding::PathfinderController& paths = agent.GetPathfinderController();
  Pathfinding::PathFindInfo request;
  request.startPosition = from;
  request.endPosition = to;
  request.agent = &agent;
  if (paths.Pathfind(request) == 1) {
    // Skips the first and last nodes: of four, nodes 1 and 2 are added. Writing node + 1 keeps the
    // unsigned comparison right for a count of 0.
    for (uint32_t node = 1; node + 1 < paths.GetSolutionCount(); ++node) {
      const Pathfinding::ISolutionNode* step = paths.GetSolutionNode(node);
      if (step == nullptr) continue;
      way.push_back(step->GetEntryPosition());
      if (step->GetRig() != nullptr) way.push_back(step->GetExitPosition());
    }
  }
  paths.ClearSolution();
  // Added whether or not a path was found, so the way ends exactly at the destination.
  way.push_back(to);
}

}  // namespace AI::PathWay
