/*
 * Queues the single steps of a fight in the open: reload, turn, grenade and burst. Each step tests
 * its conditions before it queues, so after a false result the caller can go on to another step.
 * UseContext settles whether the soldier crouches or stands, and the turn animations and weapon
 * actions follow from it. A grenade may take two evaluations; its progress lives in the soldier's
 * fire controller, which keeps the tactic object free of it.
 */
#include "ai/tactics/CombatTactic.h"

#include <memory>

#include "ai/agent/CStationaryAction.h"
#include "ai/agent/FireController.h"
#include "ai/agent/GpsMemberController.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "ai/agent/WeaponController.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/SceneNode.h"

using AI::RuntimeRig::IRigInstance;

namespace {

// The rows of the turn table: a turn passing the bound (strictly; negative bounds turn
// right) plays the row's standing or crouching animation.
struct TurnRow {
  // The sign also picks the comparison in TurnAnimation: a negative bound is passed from below,
  // any other from above.
  float boundDegrees;
  uint32_t standing;
  uint32_t crouching;
};
// Wider bounds must come first on each side: a turn of 130 degrees also passes 60 and 30, so a
// narrower row placed ahead would hide the 180 animation.
constexpr TurnRow kTurnRows[] = {
    {-120.0f, CombatTactic::kStandTurnRight180, CombatTactic::kCrouchTurnRight180},
    {120.0f, CombatTactic::kStandTurnLeft180, CombatTactic::kCrouchTurnLeft180},
    {-60.0f, CombatTactic::kStandTurnRight90, CombatTactic::kCrouchTurnRight90},
    {60.0f, CombatTactic::kStandTurnLeft90, CombatTactic::kCrouchTurnLeft90},
    {-30.0f, CombatTactic::kStandTurnRight45, CombatTactic::kCrouchTurnRight45},
    {30.0f, CombatTactic::kStandTurnLeft45, CombatTactic::kCrouchTurnLeft45},
};

}  // namespace

// A null target counts as not seen, and exactly the given number of seconds is already too long
// ago.
bool CombatTactic::SeenWithin(SoldierAI* soldier, const TargetableObject* target, float seconds) {
  return target != nullptr && soldier->Targeting().TimeSinceLastVisible(target) < seconds;
}

// A turn of 75 fails -120, 120 and -60, then passes 60, which gives the left 90 animation. Exactly
// 30 passes no row and gives 0.
uint32_t CombatTactic::TurnAnimation(float deltaDegrees, bool crouched) {
  for (const TurnRow& row : kTurnRows) {
    const bool passes = row.boundDegrees < 0.0f ? deltaDegrees < row.boundDegrees : deltaDegrees > row.boundDegrees;
    if (passes) return crouched ? row.crouching : row.standing;
  }
  return 0;
}

float CombatTactic::HeadingOf(float x, float y) { return MathFunAtan2F(x, y); }

int32_t CombatTactic::UseContext(SoldierAI* soldier) {
  return soldier->WeaponSystem().WeaponQuery(WeaponController::kCanCrouchFire) ? kCrouchingInTheOpen
                                                                               : kStandingInTheOpen;
}

bool CombatTactic::QueueStationaryStep(SoldierAI* soldier, IRigInstance* rig, uint32_t animation,
                                       const TargetableObject* target, float minSeconds, float maxSeconds) {
  auto step = std::make_unique<CStationaryAction>();
  if (step == nullptr) return false;
  step->SetAction(soldier, rig, animation, 0);
  if (target != nullptr) step->SetTarget(target);
  // The turns pass zeros and so get neither a duration nor a hold. Durations are in ticks, hence
  // the scaling of the random seconds.
  if (maxSeconds > 0.0f) {
    step->SetDuration(MathFunRandomReal(minSeconds, maxSeconds) * kTicksPerSecond);
    step->SetHold(true);
  }
  return soldier->Actions().AddAction(std::move(step));
}

// Gives way to HasThrowWeapon, which accepts the same kThrowInsteadOfReload query. The two tests
// have to stay in step, or a soldier with an empty clip could end up neither reloading nor
// throwing.
bool CombatTactic::HasReloadWeapon(SoldierAI* soldier, IRigInstance* rig) const {
  WeaponController& weapons = soldier->WeaponSystem();
  if (!weapons.WeaponQuery(WeaponController::kClipEmpty)) return false;
  // A grenade ready before the reload would be over is thrown instead.
  if (m_noGrenades == 0 && weapons.WeaponQuery(WeaponController::kThrowInsteadOfReload)) return false;
  return weapons.AddStationaryReloadAction(UseContext(soldier), rig);
}

bool CombatTactic::HasChangedPosition(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) {
  const SceneNode* body = soldier->GetGameObject();
  if (body == nullptr) return false;
  const CMatrix& world = body->GetTMLocalToWorld();
  const CVector3 here = world.GetPos();
  float wanted = 0.0f;
  if (target != nullptr) {
    const CVector3 aim = target->GetVisualAimLocation(soldier);
    wanted = HeadingOf(aim.x - here.x, aim.y - here.y);
  } else {
    // Without an enemy the soldier faces where his squad expects one; alone, nowhere.
    const GpsMemberController* member = soldier->GetSquadMemberController();
    if (member == nullptr) return false;
    wanted = member->GetThreatDirection();
  }
  const CVector3 front = world.GetFront();
  const float current = HeadingOf(front.x, front.y);
  // The raw difference can exceed half a circle: wanted -100 with current 170 gives -270, which
  // wraps to 90, a left turn that picks the 60 degree row.
  float delta = MathFunNormalizeAngleNegativePiToPi(wanted - current) * kestrel::core::kRadiansToDegrees;
  // Straight behind counts as a turn to the left.
  if (delta <= -180.0f) delta += 360.0f;
  const uint32_t turn = TurnAnimation(delta, UseContext(soldier) == kCrouchingInTheOpen);
  if (turn == 0) return false;
  return QueueStationaryStep(soldier, rig, turn, target, 0.0f, 0.0f);
}

// Runs across evaluations on the pending flag and the throw distance. When the bounce is blocked,
// the first call leaves the flag set, switches to the direct throw and returns true with nothing
// queued. The next call finds the flag set, skips the setup that would put the distance back to
// bounce, and tries the direct arc.
bool CombatTactic::HasThrowWeapon(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) const {
  if (target == nullptr || m_noGrenades != 0) return false;
  WeaponController& weapons = soldier->WeaponSystem();
  if (!weapons.WeaponQuery(WeaponController::kThrowDue) &&
      !weapons.WeaponQuery(WeaponController::kThrowInsteadOfReload)) {
    return false;
  }
  if (!SeenWithin(soldier, target, kTargetSeenWithin)) return false;
  if (!weapons.IsValidFireOrientation(target)) return false;
  FireController& fire = weapons.GetFireController();
  if (!fire.IsTossPending()) {
    // The grenade before is still on its way out of the hand.
    if (fire.IsFiring() && fire.GetWeaponSlot() == CSoldierObject::kGrenade) return false;
    fire.SetTossPending(true);
    fire.SetThrowDistance(AI::Weapon::kBounceThrow);
  }
  if (fire.AttemptGrenadeToss()) {
    const bool queued = weapons.AddStationaryThrowAction(UseContext(soldier), target, rig);
    // Cleared whether or not the queue took the throw, so the next grenade starts again with a
    // bounce.
    fire.SetTossPending(false);
    fire.SetThrowDistance(AI::Weapon::kBounceThrow);
    return queued;
  }
  if (fire.GetThrowDistance() == AI::Weapon::kBounceThrow) {
    // The evaluation is spent; the next one tries the direct arc.
    fire.SetThrowDistance(AI::Weapon::kDirectThrow);
    return true;
  }
  weapons.RestartThrowInterval();
  fire.SetTossPending(false);
  fire.SetThrowDistance(AI::Weapon::kBounceThrow);
  return false;
}

bool CombatTactic::HasFiredWeapon(SoldierAI* soldier, const TargetableObject* target, IRigInstance* rig) const {
  if (target == nullptr || !SeenWithin(soldier, target, kTargetSeenWithin)) return false;
  if (!soldier->Targeting().IsCurrentTargetVisible()) return false;
  WeaponController& weapons = soldier->WeaponSystem();
  if (!weapons.IsValidFireOrientation(target)) return false;
  if (!weapons.WeaponQuery(WeaponController::kHasBullets)) return false;
  const bool crouched = UseContext(soldier) == kCrouchingInTheOpen;
  const int rounds = weapons.AddStationaryFireAction(crouched ? kCrouchingInTheOpen : kStandingInTheOpen, target, rig);
  if (rounds <= 0) return false;
  // A burst that empties the clip is followed by the reload at the next evaluation.
  const CWeapon* gun = weapons.GetFireController().WeaponInSlot(CSoldierObject::kPrimaryWeapon);
  // A burst of 5 from a clip of 20 leaves rounds and adds the pause; 5 from a clip of 5 adds none.
  // The pause's own result is ignored, since the burst is already queued.
  if (gun != nullptr && rounds < gun->GetClip()) {
    QueueStationaryStep(soldier, rig, crouched ? kCrouchAimPause : kStandAimPause, target, kBurstPauseMin,
                        kBurstPauseMax);
  }
  return true;
}

// CoverPointTactic uses the same test to choose between a burst and more aiming. With a null
// target the fire controller's answer alone decides.
bool CombatTactic::HasGoodShot(SoldierAI* soldier, const TargetableObject* target) {
  return soldier->WeaponSystem().GetFireController().HasGoodShot() ||
         (target != nullptr && target->ShouldLeadTarget(soldier));
}
