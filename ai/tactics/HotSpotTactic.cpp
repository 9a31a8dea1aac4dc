/*
 * Picks one response to a danger spot per evaluation from the squared distance between its centre
 * and the soldier's stable position. Eval drops a spot that misses his squad place, then tries the
 * wait in the ring, then the run. The run's goal comes from GetSafePosition and its clip distance
 * from ClipDistance.
 */
#include "ai/tactics/HotSpotTactic.h"

#include <cfloat>
#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/HotSpotController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/tactics/TacticMovement.h"
#include "objects/HotSpotPoint.h"

// Pins the hashed name to a fixed number, so a changed string or hash stops the build rather than
// altering the key.
static_assert(HotSpotTactic::kRegistryKey == 0x6609028Cu);

HotSpotTactic* HotSpotTactic::GetInstance() {
  alignas(HotSpotTactic) static unsigned char storage[sizeof(HotSpotTactic)];
  static HotSpotTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) HotSpotTactic();
  return instance;
}

float HotSpotTactic::ClipDistance(const SoldierAI* soldier) {
  return GpsMemberController::PropertyOf(soldier != nullptr ? soldier->GetSquadMemberController() : nullptr,
                                         GpsMemberController::kProperty2);
}

CVector3 HotSpotTactic::GetSafePosition(SoldierAI* soldier, const CVector3& c, float fleeDistance) {
  const CVector3 p = soldier->GetPosition();
  if (p.DistanceSquaredXY(c) <= kOnTheCentreSquared) return c;
  CVector3 away = p - c;
  // With a radius of 4 the caller passes 4.5: a soldier 1 m east of the centre gets a goal 4.5 m
  // east of it, refined within 9 m.
  away.SetLength(fleeDistance);
  return soldier->GetPathfinderController().GetRefinedPosition(p, c + away, 2.0f * fleeDistance);
}

bool HotSpotTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  CVector3 sp;
  soldier->GetStablePosition(sp);
  // The spot is looked for a ring's width beyond its radius so that a soldier waiting
  // just outside still finds it.
  const HotSpotPoint* spot = soldier->GetHotSpotController()->ComputeBestHotSpot(sp, 0, kWaitRing);
  if (spot == nullptr) return false;
  const CVector3 c = spot->GetPosition();
  const float r = spot->GetRadius();
  const float d2 = c.DistanceSquared(sp);
  // A spot that does not cover the squad place is left to the squad's own movement; a
  // soldier in no squad has no place to keep and reacts to every spot.
  if (const GpsMemberController* member = soldier->GetSquadMemberController()) {
    CVector3 place;
    member->GetMicroObjective(place);
    if (c.DistanceSquared(place) > r * r) return false;
  }
  // For a radius of 4 the ring covers squared distances 16 to 25, both included. Below 16 he runs;
  // above 25 the next test returns false. A wait that cannot be queued also returns false and does
  // not turn into a run.
  if (d2 >= r * r && d2 <= (r + kWaitRing) * (r + kWaitRing)) {
    AI::RuntimeRig::IRigInstance* rig =
        soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
    return TacticMovement::AddStationaryAction(soldier, rig, kWaitPose, nullptr, WeaponController::kNoVoiceCall) !=
           nullptr;
  }
  if (d2 > r * r) return false;
  AI::Pathfinding::PathFindInfo request;
  request.startPosition = soldier->GetPosition();
  request.endPosition = GetSafePosition(soldier, c, r + kFleeBeyondRadius);
  request.agent = soldier;
  request.startRig = soldier->GetRigController().GetRig();
  return TacticMovement::Move(request, TacticMovement::GetMaxTravelSpeed(soldier), false, ClipDistance(soldier),
                              FLT_MAX);
}
