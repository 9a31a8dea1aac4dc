#pragma once
// The steps the tactics share when they move an agent: a path searched, cut at the
// tactic's clip distance and queued as a walk with the rig animations at its ends; a
// stationary step at a rig; the travel speeds the agent's squad asks for; a rig put on
// the ground. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

class CLocomotionAction;
class CStationaryAction;
class SoldierAI;
class TargetableObject;
namespace AI::Pathfinding {
struct PathFindInfo;
class PathfinderController;
}  // namespace AI::Pathfinding
namespace AI::RuntimeRig {
class IRigInstance;
}

namespace TacticMovement {

// Searches the path of the request (its start, destination, agent and rigs given) at
// the speed's class and queues the walk: leaving the start rig through its exit
// animation, through the path's points, cut at the clip distance, into the
// destination rig through its entry animation when the walk reaches it. A path
// through a rig ends at that rig (its entry and exit played); the tactic paths on
// from there at its next weighing. False, with nothing queued, when no path is
// found, it is longer than maxLength or too short to walk.
bool Move(AI::Pathfinding::PathFindInfo& info, float speed, bool fireWhileMoving, float clipDistance, float maxLength);
// A walk's pace: the wanted speed, no faster than the walk speed (when known) unless
// the path finder chose the long locomotion, varied by up to a tenth either way (one
// random draw) so that soldiers sent together do not march in step.
float WalkPace(float speed, int32_t locomotionType, float walkSpeed);
// Move from the agent's place into the rig; the request with the search's results
// is copied to `out` when given.
bool MoveToRig(SoldierAI* agent, AI::RuntimeRig::IRigInstance* rig, float speed, bool, float clipDistance,
               float maxLength, bool orientRig, AI::Pathfinding::PathFindInfo* out);
// Where the walk of the controller's solution stops: a path no longer than the clip
// distance is walked whole (nodeCount the index of the last node, end its exit;
// false); a longer one is cut on the segment where the walked length from the agent
// reaches the clip distance (nodeCount that node's index, end the cut point; true).
// A path that ends at a rig is not cut to leave less than half the clip distance.
bool ClipThePath(SoldierAI* agent, AI::Pathfinding::PathfinderController* controller, bool endsAtRig, float pathLength,
                 float clipDistance, int& nodeCount, CVector3& end);
// Bursts on the walk at the current target when the weapon may fire on the move.
void FireWhileMoving(SoldierAI* agent, CLocomotionAction& locomotion);
// A stationary action at the rig playing the protocol (at the target when given),
// queued with the voice call said as it starts (none for kNone); null when the queue
// is full.
CStationaryAction* AddStationaryAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig, uint32_t protocol,
                                       const TargetableObject* target, int32_t voice);
// Travel speeds (the locomotion bank's, metres a second): the fast run when the
// agent's squad place asks for it (squad property 3), else the run; the desired
// speed is then the squad objective's speed class (the run outside a squad).
float GetMaxTravelSpeed(SoldierAI* soldier);
float GetDesiredTravelSpeed(SoldierAI* soldier);
// Puts the rig on the ground within 10 m below or above it; false when there is none.
bool PositionRigOnTerrain(AI::RuntimeRig::IRigInstance* rig);

}  // namespace TacticMovement
