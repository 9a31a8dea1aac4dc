/*
 * Runs a turn as a fixed ladder of steps: the first step that queues something ends the turn, and
 * idling comes last. The full turn starts with the squad place and fights only once the soldier
 * stands there. The low-resolution turn leaves out that walk, the throw and the aiming pause, and
 * replaces the aimed shot with a random draw. Both claim the tactic's timers before anything else.
 */
#include "ai/tactics/FixedFireTactic.h"

#include <cfloat>
#include <new>

#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/rigs/RigPlacement.h"
#include "ai/tactics/TacticMovement.h"
#include "core/CMatrix.h"
#include "core/MathRandom.h"
#include "scene/SceneNode.h"

using AI::RuntimeRig::IRigInstance;

namespace {

static_assert(FixedFireTactic::kRegistryKey == 0xD06F548Cu);

// The two instances live in static storage, built on first use and never destroyed:
// they outlive every level and every reset of the memory the levels use.
alignas(FixedFireTactic) unsigned char s_plainStorage[sizeof(FixedFireTactic)];
alignas(FixedFireTactic) unsigned char s_variantStorage[sizeof(FixedFireTactic)];
FixedFireTactic* s_plain = nullptr;
FixedFireTactic* s_variant = nullptr;

}  // namespace

FixedFireTactic* FixedFireTactic::GetInstance() {
  if (s_plain == nullptr) s_plain = new (s_plainStorage) FixedFireTactic();
  return s_plain;
}

FixedFireTactic* FixedFireTactic::GetVariantInstance(int variant) {
  if (s_variant == nullptr) s_variant = new (s_variantStorage) FixedFireTactic();
  // Bits are added and not assigned: a request with 1 followed by one with 2 leaves both flags
  // set, also for whoever took the pointer on the first request.
  if ((variant & kNoGrenadesBit) != 0) s_variant->m_noGrenades = 1;
  if ((variant & kRecentTargetBit) != 0) s_variant->m_requireRecentTarget = 1;
  return s_variant;
}

bool FixedFireTactic::IsAwayFromMicroObjective(SoldierAI* soldier) {
  const GpsMemberController* member = soldier->GetSquadMemberController();
  const SceneNode* body = soldier->GetGameObject();
  // Without a squad or a body he counts as being in place, so the turn goes on to the fighting
  // steps instead of failing on a walk.
  if (member == nullptr || body == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  // Both sides are squared, which saves the root: with a threshold of 2 he is away once the
  // squared distance exceeds 4.
  return body->GetTMLocalToWorld().GetPos().DistanceSquared(objective) >
         member->GetPropertySquared(GpsMemberController::kFineThreshold);
}

bool FixedFireTactic::IsTargetRecentEnough(SoldierAI* soldier, const TargetableObject* target) const {
  // Without the flag even a null target passes; with it a null target fails, as does one last seen
  // exactly 4 seconds ago.
  if (m_requireRecentTarget == 0) return true;
  return target != nullptr && soldier->Targeting().TimeSinceLastVisible(target) < kRecentTargetSeconds;
}

bool FixedFireTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  soldier->GetTimerController()->TrackTimers(kTimerTacticId, kTimerCount);
  // The walk's result is the turn's result: if no walk can be queued the turn is declined, and he
  // does not fight from the wrong place.
  if (IsAwayFromMicroObjective(soldier)) return MoveToMicroObjective(soldier, false);
  IRigInstance* rig = soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  if (HasReloadWeapon(soldier, rig)) return true;
  const TargetableObject* target = soldier->Targeting().ComputeBestTarget();
  if (HasChangedPosition(soldier, target, rig)) return true;
  if (HasThrowWeapon(soldier, target, rig)) return true;
  // Holds back the fire step below, which is therefore reached with a good shot or with no target
  // at all.
  if (target != nullptr && !HasGoodShot(soldier, target)) {
    // The aim is still swinging onto the enemy: hold it up a moment.
    return QueueStationaryStep(soldier, rig, kStandAimPause, target, kAimPauseMin, kAimPauseMax);
  }
  if (HasFiredWeapon(soldier, target, rig)) return true;
  // Placed after the fighting steps, so the recency flag decides just whether he may idle and does
  // not stop a reload, throw or shot.
  if (!IsTargetRecentEnough(soldier, target)) return false;
  const SceneNode* body = soldier->GetGameObject();
  if (body == nullptr) return false;
  // The idle uses a rig requested at his present placement, not the one the steps above worked
  // with.
  IRigInstance* here = soldier->GetRigController().GetFixedFireRigAtDestination(body->GetTMLocalToWorld());
  const bool crouched = UseContext(soldier) == kCrouchingInTheOpen;
  return QueueStationaryStep(soldier, here, crouched ? kCrouchIdle : kStandIdle, nullptr, 0.0f, 0.0f);
}

bool FixedFireTactic::EvalLowResolution(SoldierAI* soldier) {
  if (soldier == nullptr) return false;
  soldier->GetTimerController()->TrackTimers(kTimerTacticId, kTimerCount);
  IRigInstance* rig = soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  if (HasReloadWeapon(soldier, rig)) return true;
  const TargetableObject* target = soldier->Targeting().ComputeBestTargetLowRes();
  if (HasChangedPosition(soldier, target, rig)) return true;
  // Drawn before the conditions are known, so a random number is used up even when there is no
  // target to fire at.
  const float draw = MathFunRandomReal(0.0f, 1.0f);
  const GpsMemberController* member = soldier->GetSquadMemberController();
  if (member != nullptr && member->IsPropertySet(GpsMemberController::kProperty4) && target != nullptr &&
      draw < kLowResolutionFireChance) {
    // With the chance at 0.3, a draw of 0.2 comes here and 0.3 does not. If no fire action is
    // added the turn is declined, without falling back to the crouched idle.
    return soldier->WeaponSystem().AddStationaryFireAction(kCrouchingInTheOpen, target, rig) > 0;
  }
  if (!IsTargetRecentEnough(soldier, target)) return false;
  return QueueStationaryStep(soldier, rig, kCrouchIdle, nullptr, 0.0f, 0.0f);
}

bool FixedFireTactic::MoveToMicroObjective(SoldierAI* soldier, bool) {
  const GpsMemberController* member = soldier != nullptr ? soldier->GetSquadMemberController() : nullptr;
  if (member == nullptr) return false;
  CVector3 objective;
  member->GetMicroObjective(objective);
  float heading = member->GetThreatDirection();
  // Eval calls this before it computes a target, so on that path the heading rests on a target
  // from an earlier computation.
  if (const TargetableObject* target = soldier->Targeting().GetLastComputedTarget()) {
    const CVector3 aim = target->GetVisualAimLocation(soldier);
    // Measured from the squad place and not from where he stands now, so that he faces the enemy
    // on arrival.
    heading = HeadingOf(aim.x - objective.x, aim.y - objective.y);
  }
  const CMatrix placement = AI::RuntimeRig::RigPlacementFacing(heading, objective);
  IRigInstance* rig = soldier->GetRigController().GetFixedFireRigAtDestination(placement);
  if (rig == nullptr) return false;
  // The rig is set on the ground before the walk is requested, because it is the walk's
  // destination.
  TacticMovement::PositionRigOnTerrain(rig);
  const float speed = TacticMovement::GetDesiredTravelSpeed(soldier);
  const bool moved = TacticMovement::MoveToRig(
      soldier, rig, speed, false, member->GetProperty(GpsMemberController::kProperty2), FLT_MAX, false, nullptr);
  // The crouch-fire timer restarts only when a walk was queued; a failed request leaves it
  // running.
  if (moved) soldier->WeaponSystem().RestartCrouchFireTimer();
  return moved;
}
