/*
 * Brings a soldier up to a near enemy and queues a strike from the enemy's melee rig. Eval filters
 * out the soldiers and targets close combat does not apply to and hands the rest to
 * HasMeleeAttacked, which splits on distance: beyond strike range LeaveMeleeRigOrFire takes over,
 * within it he strikes or goes through Approach. A fight therefore spans several evaluations, such
 * as one to leave a rig, one to walk and one to strike. The lock on the enemy's melee rig, held by
 * the soldier's rig controller, carries the approach over into the strike.
 */
#include "ai/tactics/CloseCombatTactic.h"

#include <cmath>
#include <new>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/MeleeController.h"
#include "ai/agent/PathfinderController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/TimerController.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/nav/PathfinderManager.h"
#include "ai/rigs/CoverPoint.h"
#include "ai/rigs/RigControllerNPC.h"
#include "ai/tactics/TacticMovement.h"
#include "anim/SoldierAnimationController.h"
#include "core/CMatrix.h"
#include "objects/IAgentBody.h"
#include "scene/SceneNode.h"

using AI::Pathfinding::PathfinderManager;
using AI::RuntimeRig::IRigInstance;
using AI::RuntimeRig::RigAlias;
using AI::RuntimeRig::RigController;

namespace {

// Pins the hash of the name text: changing the text or the hash function stops the build here
// instead of quietly giving the tactic another key.
static_assert(CloseCombatTactic::kRegistryKey == 0x35ADF15Fu);

// The point moved onto the path network; false without a network.
bool SnapToNetwork(CVector3& point) { return PathfinderManager::Instance()->GetClosestPointAndPathNode(point) != nullptr; }

// The soldier's animation controller is told he wants to stand at the rig.
void StandAtRig(SoldierAI* soldier, const IRigInstance& rig) {
  IAgentBody* body = SceneNodeCast<IAgentBody>(soldier->GetGameObject());
  if (body == nullptr) return;
  CVector3 position;
  rig.GetPosition(position);
  body->GetAnimationController().SetNpcPositionOrientation(position, rig.GetOrientation());
}

// Leaves the rig through its best exit toward the point (long locomotion), the rig
// given up when the exit ends; false when the rig has no exit or the queue is full.
bool LeaveRigToward(SoldierAI* soldier, IRigInstance* rig, const CVector3& toward) {
  RigAlias exit;
  if (!soldier->GetRigController().GetBestAlias(false, toward, RigAlias::kLong, rig, exit)) return false;
  CStationaryAction* leave =
      TacticMovement::AddStationaryAction(soldier, rig, exit.animationId, nullptr, WeaponController::kNoVoiceCall);
  if (leave == nullptr) return false;
  leave->SetReleaseRigOnEnd(true);
  return true;
}

}  // namespace

// Placement new into a static byte buffer means no heap allocation and no destructor run at
// program exit. The null check is not synchronised, so it relies on the main thread rule.
CloseCombatTactic* CloseCombatTactic::GetInstance() {
  alignas(CloseCombatTactic) static unsigned char storage[sizeof(CloseCombatTactic)];
  static CloseCombatTactic* instance = nullptr;
  if (instance == nullptr) instance = new (storage) CloseCombatTactic();
  return instance;
}

bool CloseCombatTactic::Eval(SoldierAI* soldier) {
  if (soldier == nullptr || soldier->GetGameObject() == nullptr) return false;
  const TargetableObject* target = soldier->Targeting().ComputeBestTarget();
  if (target == nullptr) return false;
  CVector3 ground;
  target->GetGroundLocation(ground);
  const CVector3& position = soldier->GetPosition();
  // Height is tested apart because the distances below leave out z: an enemy on the floor straight
  // above would otherwise count as 0 away.
  if (std::fabs(ground.z - position.z) > kHeightTolerance) return false;
  // Exactly 5 away is refused, since 25 < 25 is false; the negated form also refuses a distance
  // that is not a number.
  if (!(position.DistanceSquaredXY(ground) < kEngagementSquared)) return false;
  if (!target->CanMelee()) return false;
  // A soldier in cover that still protects him stays in it.
  IRigInstance* current = soldier->GetRigController().GetRig();
  if (current != nullptr && (current->GetFlags() & AI::RuntimeRig::Protocols::kCoverPoint) != 0) {
    AI::CoverPoint cover;
    cover.Init(current);
    if (cover.IsUseful(soldier->Targeting().GetCoverThreat())) return false;
  }
  return HasMeleeAttacked(soldier, target);
}

bool CloseCombatTactic::HasMeleeAttacked(SoldierAI* soldier, const TargetableObject* target) const {
  if (soldier == nullptr || target == nullptr) return false;
  if (!soldier->WeaponSystem().WeaponQuery(WeaponController::kMeleeAllowed)) return false;
  CVector3 ground;
  target->GetGroundLocation(ground);
  const CVector3 position = soldier->GetPosition();
  const float distanceSquared = position.DistanceSquaredXY(ground);
  AI::TimerController& timers = *soldier->GetTimerController();
  timers.TrackTimers(kTimerTacticId, kTimerCount);
  AI::MeleeController& melee = soldier->GetMeleeController();
  // A timer reading exactly zero clears the strike count; any other reading lets the count from
  // earlier strikes go on.
  if (timers.GetTimer(kSinceStrikeTimer) == 0.0f) melee.ClearStrikes();

  // At 3 away the squared distance is 9: more than 4, so the player is left to
  // LeaveMeleeRigOrFire, but less than 25, so another enemy is approached or struck. As Eval has
  // already refused 5 and beyond, a call from there reaches the firing branch only for the player.
  const float strikeSquared =
      AI::MeleeController::IsLocalPlayersTarget(target) ? kPlayerStrikeSquared : kOtherStrikeSquared;
  if (!(distanceSquared <= strikeSquared)) return LeaveMeleeRigOrFire(soldier, target, ground);

  RigController* theirs = target->GetRigController();
  IRigInstance* meleeRig = theirs != nullptr ? theirs->GetMeleeRig() : nullptr;
  if (meleeRig == nullptr) return false;
  AI::RuntimeRig::RigControllerNPC& mine = soldier->GetRigController();
  // Another attacker holds it: one soldier at a time strikes a target.
  if (meleeRig->GetLockedBy() != nullptr && meleeRig->GetLockedBy() != &mine) return false;
  // The snapped copy is where the rig will stand; the true ground point is kept to measure how far
  // the network lies from the enemy.
  CVector3 snapped = ground;
  if (!SnapToNetwork(snapped) || ground.DistanceSquaredXY(snapped) > kSnapToleranceSquared) return false;

  CVector3 rigPosition;
  meleeRig->GetPosition(rigPosition);
  // The strike needs three things: he holds the rig, it still lies within 0.3 of the enemy's
  // present spot, and he faces the enemy. An enemy who has stepped 0.5 aside gives 0.25 > 0.09, so
  // Approach moves the rig after him first.
  if (meleeRig->GetLockedBy() == &mine && rigPosition.DistanceSquaredXY(snapped) <= kRigOnTargetSquared &&
      !NeedsToTurn(soldier, target)) {
    timers.ResetTimer(kSinceStrikeTimer);
    melee.AddStrike();
    return soldier->WeaponSystem().AddMeleeAttack(target, meleeRig);
  }
  return Approach(soldier, meleeRig, ground, snapped);
}

// A soldier still on a melee rig spends the evaluation on leaving it and does not fire, even when
// the exit is refused.
bool CloseCombatTactic::LeaveMeleeRigOrFire(SoldierAI* soldier, const TargetableObject* target,
                                            const CVector3& ground) const {
  AI::RuntimeRig::RigControllerNPC& mine = soldier->GetRigController();
  IRigInstance* current = mine.GetRig();
  if (current != nullptr && current->GetType() == kMeleeRigType) return LeaveRigToward(soldier, current, ground);
  IRigInstance* fixedFire = soldier->GetRigController().GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire);
  if (fixedFire != nullptr) {
    StandAtRig(soldier, *fixedFire);
    if (current != nullptr && current->GetType() == RigController::kCoverRigType) {
      // The fixed-fire rig is moved onto the cover he holds after the animation controller was
      // given the position it had before.
      CVector3 cover;
      current->GetPosition(cover);
      fixedFire->SetPosition(cover);
    }
  }
  return HasFiredWeapon(soldier, target, fixedFire);
}

bool CloseCombatTactic::Approach(SoldierAI* soldier, IRigInstance* meleeRig, const CVector3& ground,
                                 const CVector3& snapped) {
  const CVector3 position = soldier->GetPosition();
  const float distanceSquared = position.DistanceSquaredXY(snapped);
  // With at least 0.2 of ground left between the two, the vectors scaled by SetLength below cannot
  // have zero length.
  if (distanceSquared < kMinimumApproachSquared) return false;
  if (distanceSquared < kBackOffDistance * kBackOffDistance) {
    // There must be room to stand back from the target toward the soldier.
    CVector3 away = position - snapped;
    // A soldier 1 away along +x gives (1, 0, 0), stretched to (1.7, 0, 0), so the point tested
    // lies 0.7 behind him. Dropping z first keeps the full 1.7 on the ground plane.
    away.z = 0.0f;
    away.SetLength(kBackOffDistance);
    const CVector3 backOff = snapped + away;
    CVector3 onNetwork = backOff;
    if (!SnapToNetwork(onNetwork) || backOff.DistanceSquaredXY(onNetwork) > kBackOffSnapSquared) return false;
  }
  AI::RuntimeRig::RigControllerNPC& mine = soldier->GetRigController();
  // His own melee rig is the one others strike him from. While somebody holds it and the enemy's
  // rig is within 1 of him, he starts no approach.
  const IRigInstance* own = mine.GetMeleeRig();
  CVector3 meleeRigPosition;
  meleeRig->GetPosition(meleeRigPosition);
  if (own != nullptr && own->GetLockedBy() != nullptr &&
      meleeRigPosition.DistanceSquaredXY(position) < kOwnRigNearSquared) {
    return false;
  }
  if (IRigInstance* current = mine.GetRig()) {
    // A queued exit ends the evaluation, and the approach goes on in a later one. If the exit is
    // refused, the code falls through and asks for a path that starts at the rig he holds.
    if (LeaveRigToward(soldier, current, ground)) return true;
  } else if (IRigInstance* fixedFire = mine.GetRigOfProtocol(AI::RuntimeRig::Protocols::kFixedFire)) {
    mine.ActionSetRig(fixedFire, false);
    mine.ActionLockRig(fixedFire);
    StandAtRig(soldier, *fixedFire);
  }
  // The target's melee rig is his: taken, put on the network before the target and,
  // near enough, turned to face him.
  const bool taken = meleeRig->GetLockedBy() == nullptr;
  // The flag remembers whether this call took the lock, so a failed walk gives back just that; a
  // rig held since an earlier evaluation stays his. The caller has ruled out a rig held by
  // another.
  if (taken) mine.LockEnemyMeleeRig(meleeRig);
  CMatrix placement(true);
  placement.SetPos(snapped);
  if (distanceSquared < kFacingRangeSquared) {
    // The front points from the enemy to the soldier, and right is the front turned a quarter
    // clockwise: a soldier due +y gives front (0, 1, 0) and right (1, 0, 0).
    CVector3 front = position - snapped;
    front.z = 0.0f;
    front.SetLength(1.0f);
    placement.SetFront(front);
    placement.SetRight(CVector3(front.y, -front.x, 0.0f));
    placement.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  }
  meleeRig->SetLocalToWorld(placement);

  AI::Pathfinding::PathFindInfo request;
  request.startPosition = position;
  // Read back after the rig was placed, so the path ends where the rig now stands, not where it
  // stood before the call.
  meleeRig->GetPosition(request.endPosition);
  request.agent = soldier;
  request.startRig = mine.GetRig();
  request.endRig = meleeRig;
  if (TacticMovement::Move(request, TacticMovement::GetMaxTravelSpeed(soldier), false, kApproachClipDistance,
                           kApproachMaxLength)) {
    return true;
  }
  // No walk: the rig is left for another attacker.
  if (taken) mine.ReleaseEnemyMeleeRig(false);
  return false;
}

bool CloseCombatTactic::NeedsToTurn(SoldierAI* soldier, const TargetableObject* target) {
  if (soldier == nullptr || target == nullptr) return false;
  const SceneNode* body = soldier->GetGameObject();
  if (body == nullptr) return false;
  const CMatrix& world = body->GetTMLocalToWorld();
  const CVector3 here = world.GetPos();
  const CVector3 aim = target->GetVisualAimLocation(soldier);
  const CVector3 front = world.GetFront();
  // Wrapped before it is compared: headings of 170 and -170 degrees differ by 340, which wraps to
  // -20 and lies inside the 30 degree tolerance. Unwrapped, it would count as a turn still to be
  // made.
  const float difference =
      MathFunNormalizeAngleNegativePiToPi(HeadingOf(aim.x - here.x, aim.y - here.y) - HeadingOf(front.x, front.y));
  return std::fabs(difference) > kFacingTolerance;
}
