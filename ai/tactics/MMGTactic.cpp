/*
 * Sends a soldier to a mounted gun near his squad place and works it once he is there. Eval
 * refreshes the target, then either calls InitiateEntry to walk to a gun from SelectRig, or stays
 * at the present one and tries, in order, a reload, a burst and a gunner's stance. IsMMGUseful
 * judges both the gun he has and the guns he might take. The burst clock, kept in his timer
 * controller, carries the firing state from one evaluation to the next.
 */
#include "ai/tactics/MMGTactic.h"

#include <cfloat>
#include <memory>
#include <new>

#include "ai/agent/CMMGTrackingAction.h"
#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireController.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/rigs/RigQuery.h"
#include "ai/tactics/CombatTactic.h"
#include "ai/tactics/TacticMovement.h"
#include "ai/tactics/TacticRigSearch.h"
#include "anim/LocomotionBank.h"
#include "core/GameTicks.h"
#include "core/MathRandom.h"
#include "objects/CSoldierObject.h"
#include "scene/SceneNode.h"

static_assert(AI::MMGTactic::kRegistryKey == 0xD3420044u);
static_assert(AI::MMGTactic::kMMGRigType == 0x2A6C22FAu);

using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::MMGPoint;

namespace AI {

namespace {

// Tests only the mounted-gun bit, so a rig that supports other protocols as well still counts.
bool IsMMGRig(const IRigInstance* rig) {
  return rig != nullptr && (rig->GetFlags() & AI::RuntimeRig::Protocols::kMountedGun) != 0;
}

void StartTimers(SoldierAI* soldier) {
  soldier->GetTimerController()->TrackTimers(MMGTactic::kTimerTacticId, MMGTactic::kTimerCount);
}

}  // namespace

CVector3 MMGTactic::MicroObjectiveOf(SoldierAI* soldier) {
  // The soldier's own position stands in for the squad place when he is in no squad.
  CVector3 place = soldier->GetPosition();
  if (const GpsMemberController* member = soldier->GetSquadMemberController()) member->GetMicroObjective(place);
  return place;
}

float MMGTactic::SquadProperty(SoldierAI* soldier, int property) {
  return GpsMemberController::PropertyOf(soldier->GetSquadMemberController(), property);
}

MMGTactic* MMGTactic::GetInstance() {
  alignas(MMGTactic) static unsigned char storage[sizeof(MMGTactic)];
  static MMGTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) MMGTactic(kName);
  return instance;
}

bool MMGTactic::CanAttackPosition(SoldierAI*, IRigInstance* rig, const CVector3& point) {
  return MMGPoint::RigCanAttackPosition(rig, point);
}

bool MMGTactic::CanAttackHorizontalAngle(IRigInstance* rig, float heading) {
  const MMGPoint* gun = MMGPoint::OfRig(rig);
  return gun != nullptr && gun->CanAttackHorizontalAngle(heading);
}

bool MMGTactic::CanAttackVerticalAngle(IRigInstance* rig, float elevation) {
  const MMGPoint* gun = MMGPoint::OfRig(rig);
  return gun != nullptr && gun->CanAttackVerticalAngle(elevation);
}

bool MMGTactic::IsMMGUseful(SoldierAI* soldier, IRigInstance* rig) {
  if (soldier == nullptr || rig == nullptr) return false;
  CVector3 at;
  rig->GetPosition(at);
  // The distance is measured on the ground plane from the squad place, not from the soldier. With
  // a threshold of 8, a gun 6 m east and 6 m north of it is refused, since 72 exceeds 64.
  const float reach = SquadProperty(soldier, GpsMemberController::kMicroObjectiveThreshold);
  if (at.DistanceSquaredXY(MicroObjectiveOf(soldier)) > reach * reach) return false;
  // A known target decides by its aim point. Without one, the gun need only turn to the squad's
  // threat direction, or to heading 0 outside a squad.
  if (const TargetableObject* target = soldier->Targeting().GetLastComputedTarget()) {
    return CanAttackPosition(soldier, rig, target->GetVisualAimLocation(soldier));
  }
  const GpsMemberController* member = soldier->GetSquadMemberController();
  return CanAttackHorizontalAngle(rig, member != nullptr ? member->GetThreatDirection() : 0.0f);
}

bool MMGTactic::HasReloadedWeapon(SoldierAI* soldier, IRigInstance* rig) {
  WeaponController& weapons = soldier->WeaponSystem();
  // False means that no reload was needed or none could be queued; HasFiredWeapon then goes on to
  // its firing tests.
  if (!weapons.WeaponQuery(WeaponController::kClipEmpty)) return false;
  return weapons.AddMMGReloadAction(rig);
}

bool MMGTactic::HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  // Reloading comes first and needs no target. It also returns true, so the caller leaves the
  // burst clock alone.
  if (HasReloadedWeapon(soldier, rig)) return true;
  WeaponController& weapons = soldier->WeaponSystem();
  if (target == nullptr || !weapons.GetFireController().HasGoodShot() ||
      !weapons.WeaponQuery(WeaponController::kHasBullets)) {
    return false;
  }
  const TargetingSystem& targeting = soldier->Targeting();
  // A target that has just slipped from view may still be fired at, as long as it was last seen
  // less than kTargetSeenWithin ago.
  const bool inSight = targeting.IsCurrentTargetVisible() ||
                       (targeting.WasCurrentTargetVisible() &&
                        targeting.TimeSinceLastVisible(target) < kTargetSeenWithin);
  if (!inSight) return false;
  AI::TimerController& timers = *soldier->GetTimerController();
  const float burst = timers.GetTimer(kBurstClock);
  // A burst that has used up its time is refused here; the caller then resets the clock and queues
  // the stance, which separates one burst from the next.
  if (burst >= kBurstSeconds) return false;
  // A negative clock means that no burst is running, so this one starts from zero. A clock already
  // at zero or more is left to run on.
  if (burst < 0.0f) timers.SetTimer(kBurstClock, 0.0f);
  return weapons.AddMMGFireAction(target, rig) > 0;
}

bool MMGTactic::SelectRig(SoldierAI* soldier, IRigInstance** out) {
  if (soldier == nullptr) return false;
  const float threshold = SquadProperty(soldier, GpsMemberController::kMicroObjectiveThreshold);
  RuntimeRig::RigQuery query;
  if (RuntimeRig::QueryRigsAround(query, MicroObjectiveOf(soldier), threshold, kSearchPathCostFactor * threshold,
                                  kMMGRigType, RuntimeRig::RigQuery::kMayUseCache) == 0) {
    return false;
  }
  const propertydata::FlexPropList groups = TargetableObject::GroupListOf(soldier->GetGameObject());
  const CVector3 here = soldier->GetPosition();
  IRigInstance* best = nullptr;
  float bestSquared = FLT_MAX;
  for (uint32_t i = 0; i < query.resultCount; ++i) {
    IRigInstance* rig = query.resultRigs[i];
    // Locked guns are passed over, and the group match is checked before the aiming test.
    if (rig == nullptr || rig->GetLockedBy() != nullptr) continue;
    const MMGPoint* gun = MMGPoint::OfRig(rig);
    if (gun == nullptr || !gun->DoesGroupMatch(groups) || !IsMMGUseful(soldier, rig)) continue;
    CVector3 at;
    rig->GetPosition(at);
    // The search is centred on the squad place, but the winner is the gun nearest the soldier: at
    // 4 m and 9 m from him, 16 beats 81. On a tie the earlier result stays.
    const float squared = here.DistanceSquaredXY(at);
    if (squared < bestSquared) {
      best = rig;
      bestSquared = squared;
    }
  }
  if (best == nullptr) return false;
  *out = best;
  return true;
}

bool MMGTactic::InitiateEntry(SoldierAI* soldier) {
  IRigInstance* rig = nullptr;
  if (!SelectRig(soldier, &rig)) return false;
  AI::Pathfinding::PathFindInfo request;
  request.startPosition = soldier->GetPosition();
  rig->GetPosition(request.endPosition);
  request.agent = soldier;
  request.startRig = soldier->GetRigController().GetRig();
  request.endRig = rig;
  // The walk to the gun is a run, whatever pace the squad asks.
  const float run = LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_RUN);
  const bool moved = TacticMovement::Move(request, run, false,
                                          SquadProperty(soldier, GpsMemberController::kProperty2), FLT_MAX);
  if (moved) {
    StartTimers(soldier);
    // Clears any burst time left from an earlier gun, and only once the walk is accepted.
    soldier->GetTimerController()->SetTimer(kBurstClock, kNotFiring);
  }
  return moved;
}

bool MMGTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  // Must precede IsMMGUseful, which reads the last computed target.
  soldier->Targeting().ComputeBestTarget();
  IRigInstance* rig = soldier->GetRigController().GetRig();
  // A gun that has stopped being useful is treated like no gun at all. SelectRig applies the same
  // test, so it cannot pick that gun again in this evaluation.
  if (!IsMMGRig(rig) || !IsMMGUseful(soldier, rig)) return InitiateEntry(soldier);
  const SceneNode* body = soldier->GetGameObject();
  const CSoldierObject* gunner = body != nullptr ? SceneNodeCast<CSoldierObject>(const_cast<SceneNode*>(body)) : nullptr;
  if (gunner == nullptr || gunner->GetWeaponSlot(CSoldierObject::kMountedGun) == nullptr) return false;
  const TargetableObject* target = soldier->Targeting().GetLastComputedTarget();
  // Comes before HasFiredWeapon so that the timers are tracked when it reads the burst clock.
  StartTimers(soldier);
  if (HasFiredWeapon(soldier, target, rig)) return true;
  // Reached when neither a reload nor a shot was queued; without the reset a spent burst would go
  // on blocking fire.
  soldier->GetTimerController()->SetTimer(kBurstClock, kNotFiring);
  auto stance = std::make_unique<CStationaryAction>();
  if (stance == nullptr) return false;
  stance->SetAction(soldier, rig, kGunnerStance, 0);
  if (target != nullptr) stance->SetTarget(target);
  const bool tracking = target != nullptr && CanAttackPosition(soldier, rig, target->GetVisualAimLocation(soldier));
  if (tracking) {
    // Only a gun that bears on the target gets a timed, held stance; the drawn pause is in seconds
    // and is converted to ticks.
    stance->SetDuration(MathFunRandomReal(kPauseMin, kPauseMax) * kTicksPerSecond);
    stance->SetHold(true);
  }
  if (!soldier->Actions().AddAction(std::move(stance))) return false;
  // The tracking is linked to the stance just added, so it is queued only after the stance has
  // been accepted.
  if (tracking) soldier->Actions().AddLinkedAction(std::make_unique<CMMGTrackingAction>(target, rig));
  return true;
}

}  // namespace AI
