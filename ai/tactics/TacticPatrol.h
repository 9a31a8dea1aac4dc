#pragma once
// The tactic of a soldier the level placed on a patrol route (ai/tactics/PatrolRoutes.h):
// whenever he has nothing else to do and is alive, he walks the route's next pass,
// the first in the route's order from wherever he stands, the next back to its
// start, and so on; a route of one way point is walked once. Each stretch between
// two way points follows the path the area network gives for it (straight where
// the network gives none). The passes walked are counted on the agent. He keeps
// watch as he walks (ai/tactics/PatrolLookoutAction.h): an enemy in sight breaks the pass
// off, and the pass is taken up again, at its way point nearest to him, when nothing
// else claims him. Main thread only.

#include <cstdint>

#include "ai/agent/CLocomotionAction.h"
#include "core/CVector3.h"

class SoldierAI;

namespace PatrolRoutes {
struct Route;
}

namespace AI::TacticPatrol {

// Queues the next pass as a locomotion action; false (nothing queued) for an agent
// on no route the level has, or one whose single way point he has walked to.
bool Eval(SoldierAI& agent);
// The way points of the agent's pass over the route from `from`: the route's points
// in order for an even pass, backwards for an odd one, with the inner points of the
// network's path for each stretch; a pass longer than a walk holds is cut where it is
// full (with a message). A resumed pass starts at its way point nearest to `from`.
CLocomotionAction::WayPoints PassWay(SoldierAI& agent, const PatrolRoutes::Route& route, int32_t pass,
                                     const CVector3& from, bool resumed);

}  // namespace AI::TacticPatrol
