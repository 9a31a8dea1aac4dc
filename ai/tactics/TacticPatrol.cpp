/*
 * Turns an agent's route and his count of walked passes into one locomotion action. Eval picks the
 * route and pass, PassWay grows the way stretch by stretch from where he stands, and PassPoint
 * hides the direction of the pass from both loops that read the route. The count moves on only
 * after the action is accepted, so a refused walk is tried again later as the same pass.
 */
#include "ai/tactics/TacticPatrol.h"

#include <memory>

#include "ai/agent/CLocomotionAction.h"
#include "ai/agent/SoldierAI.h"
#include "ai/tactics/PathWay.h"
#include "ai/tactics/PatrolLookoutAction.h"
#include "ai/tactics/PatrolRoutes.h"
#include "scene/SceneNode.h"

namespace AI::TacticPatrol {

namespace {

const CVector3& PassPoint(const PatrolRoutes::Route& route, int32_t pass, int i) {
  // On a route of four points, i = 0 gives points[0] on pass 0 and points[3] on pass 1.
  return route.points[pass % 2 == 0 ? i : route.numPoints - 1 - i];
}

// The first of the pass's way points nearest to `from` (ground distance).
int NearestPassPoint(const PatrolRoutes::Route& route, int32_t pass, const CVector3& from) {
  int nearest = 0;
  float best = 0.0f;
  for (int i = 0; i < route.numPoints; ++i) {
    const CVector3& point = PassPoint(route, pass, i);
    const float dx = point.x - from.x;
    const float dy = point.y - from.y;
    const float distance = dx * dx + dy * dy;
    // The first point is taken whatever its distance, so best needs no starting value; the strict
    // comparison keeps the earlier of two equally near points.
    if (i == 0 || distance < best) {
      best = distance;
      nearest = i;
    }
  }
  return nearest;
}

}  // namespace

CLocomotionAction::WayPoints PassWay(SoldierAI& agent, const PatrolRoutes::Route& route, int32_t pass,
                                     const CVector3& from, bool resumed) {
  CLocomotionAction::WayPoints way;
  CVector3 previous = from;
  // The index counts in pass order: on an odd pass over four points, a nearest index of 2 walks
  // points[1], then points[0].
  for (int i = resumed ? NearestPassPoint(route, pass, from) : 0; i < route.numPoints; ++i) {
    const CVector3& point = PassPoint(route, pass, i);
    if (!PathWay::AppendStretch(agent, previous, point, way)) break;
    previous = point;
  }
  return way;
}

bool Eval(SoldierAI& agent) {
  const PatrolRoutes::Route* route = PatrolRoutes::Find(agent.GetPatrolRoute());
  if (route == nullptr) return false;
  // Turned round, a single point is the same point, so a second pass would lead nowhere new.
  if (route->numPoints == 1 && agent.GetPatrolPasses() > 0) return false;
  const SceneNode* node = agent.GetGameObject();
  if (node == nullptr) return false;
  const int32_t pass = agent.GetPatrolPasses();
  const CLocomotionAction::WayPoints way =
      PassWay(agent, *route, pass, node->GetPosition(), agent.IsPatrolPassResumed());
  if (!agent.Actions().AddAction(std::make_unique<CLocomotionAction>(way))) return false;
  // He keeps watch while he walks: an enemy in sight ends the walk.
  agent.Actions().AddLinkedAction(std::make_unique<PatrolLookoutAction>());
  agent.CountPatrolPass();
  return true;
}

}  // namespace AI::TacticPatrol
