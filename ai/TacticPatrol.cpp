/*
 * Sends a soldier along his patrol route, one pass at a time, forward and back by turns. Eval
 * builds the way for the current pass from where he stands, queues it as a single walk and counts
 * the pass.
 */
#include "ai/TacticPatrol.h"

#include <memory>

#include "ai/CLocomotionAction.h"
#include "ai/PathWay.h"
#include "ai/PatrolRoutes.h"
#include "ai/SoldierAI.h"
#include "scene/SceneNode.h"

namespace AI::TacticPatrol {

CLocomotionAction::WayPoints PassWay(SoldierAI& agent, const PatrolRoutes::Route& route, int32_t pass,
                                     const CVector3& from) {
  CLocomotionAction::WayPoints way;
  CVector3 previous = from;
  for (int i = 0; i < route.numPoints; ++i) {
    // Even passes run forward, odd ones backward: with three points, pass 0 visits 0, 1, 2 and
    // pass 1 visits 2, 1, 0.
    const CVector3& point = route.points[pass % 2 == 0 ? i : route.numPoints - 1 - i];
    // A stretch that cannot be added ends the way there, keeping what was added before it.
    if (!PathWay::AppendStretch(agent, previous, point, way)) break;
    previous = point;
  }
  return way;
}

bool Eval(SoldierAI& agent) {
  const PatrolRoutes::Route* route = PatrolRoutes::Find(agent.GetPatrolRoute());
  if (route == nullptr) return false;
  // A one-point route is walked once.
  if (route->numPoints == 1 && agent.GetPatrolPasses() > 0) return false;
  const SceneNode* node = agent.GetGameObject();
  if (node == nullptr) return false;
  const int32_t pass = agent.GetPatrolPasses();
  const CLocomotionAction::WayPoints way = PassWay(agent, *route, pass, node->GetPosition());
  if (!agent.Actions().AddAction(std::make_unique<CLocomotionAction>(way))) return false;
  // Counted only after the walk is queued, so a refused one is tried again in the same direction.
  agent.CountPatrolPass();
  return true;
}

}  // namespace AI::TacticPatrol
