#pragma once
// A tactic: a stateless decision rule shared by every agent. Given an agent it either
// declines or accepts, and when it accepts it fills the agent's action queue with what
// the agent does next. Tactics are singletons made on first use and never freed; they
// keep no per-agent state. Main thread only.

#include <cstdint>

#include "core/CVector3.h"

class CLocomotionAction;
class CVehicleAI;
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

class ITactic {
 public:
  // The name text ("Tactic:" and the tactic's name) is kept, not copied; its CRC-32 is
  // the tactic's id.
  explicit ITactic(const char* name);
  virtual ~ITactic() = default;
  ITactic(const ITactic&) = delete;
  ITactic& operator=(const ITactic&) = delete;

  // Accepts the agent (queueing its actions) or declines.
  virtual bool Eval(SoldierAI* agent) = 0;
  // The test used at a reduced AI level of detail; declines unless a tactic says more.
  virtual bool EvalLowResolution(SoldierAI*) { return false; }
  // Whether another tactic may take the agent over from this one.
  virtual bool IsInterruptible(SoldierAI* agent) = 0;
  // The same two for a vehicle's crew: a tactic that does not drive vehicles declines
  // them, and gives way to any other.
  virtual bool EvalVehicle(CVehicleAI*) { return false; }
  virtual bool IsInterruptibleForVehicle(CVehicleAI*) { return true; }
  // Whether an enemy coming close may interrupt the agent's targeting while this
  // tactic runs.
  virtual bool LetsNearThreatsInterrupt() const { return true; }

  // Movement helpers shared by the tactics (in the frame of every tactic).
  //
  // Searches the path of the request (its start, destination, agent and rigs given) at
  // the speed's class and queues the walk: leaving the start rig through its exit
  // animation, through the path's points, cut at the clip distance, into the
  // destination rig through its entry animation when the walk reaches it. A path
  // through a rig ends at that rig (its entry and exit played); the tactic paths on
  // from there at its next weighing. False, with nothing queued, when no path is
  // found, it is longer than maxLength or too short to walk.
  static bool Move(AI::Pathfinding::PathFindInfo& info, float speed, bool fireWhileMoving, float clipDistance,
                   float maxLength);
  // A walk's pace: the wanted speed, no faster than the walk speed (when known) unless
  // the path finder chose the long locomotion, varied by up to a tenth either way (one
  // random draw) so that soldiers sent together do not march in step.
  static float WalkPace(float speed, int32_t locomotionType, float walkSpeed);
  // Move from the agent's place into the rig; the request with the search's results
  // is copied to `out` when given.
  static bool MoveToRig(SoldierAI* agent, AI::RuntimeRig::IRigInstance* rig, float speed, bool, float clipDistance,
                        float maxLength, bool orientRig, AI::Pathfinding::PathFindInfo* out);
  // Where the walk of the controller's solution stops: a path no longer than the clip
  // distance is walked whole (nodeCount the index of the last node, end its exit;
  // false); a longer one is cut on the segment where the walked length from the agent
  // reaches the clip distance (nodeCount that node's index, end the cut point; true).
  // A path that ends at a rig is not cut to leave less than half the clip distance.
  static bool ClipThePath(SoldierAI* agent, AI::Pathfinding::PathfinderController* controller, bool endsAtRig,
                          float pathLength, float clipDistance, int& nodeCount, CVector3& end);
  // Bursts on the walk at the current target when the weapon may fire on the move.
  static void FireWhileMoving(SoldierAI* agent, CLocomotionAction& locomotion);
  // A stationary action at the rig playing the protocol (at the target when given),
  // queued with the voice call said as it starts (none for kNone); null when the queue
  // is full.
  static CStationaryAction* AddStationaryAction(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig,
                                                uint32_t protocol, const TargetableObject* target, int32_t voice);
  // Travel speeds (the locomotion bank's, metres a second): the fast run when the
  // agent's squad place asks for it (squad property 3), else the run; the desired
  // speed is then the squad objective's speed class (the run outside a squad).
  static float GetMaxTravelSpeed(SoldierAI* soldier);
  static float GetDesiredTravelSpeed(SoldierAI* soldier);
  // Puts the rig on the ground within 10 m below or above it; false when there is none.
  static bool PositionRigOnTerrain(AI::RuntimeRig::IRigInstance* rig);

  const char* GetName() const { return m_name; }
  uint32_t GetNameCrc() const { return m_nameCrc; }

 private:
  const char* m_name;
  uint32_t m_nameCrc;
};
