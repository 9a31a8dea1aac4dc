/*
 * Steers a soldier's weapon with two directions: the aim direction, measured afresh toward the
 * current target, and the fire direction, which trails behind it and is the one the weapon
 * receives. Each update moves the aim first and then the burst, so a shot prepared in that step
 * uses the new direction. The slot stored when a burst starts ties together its start, its shot
 * counting and its end. A grenade toss bypasses the lag: a successful attempt overwrites the fire
 * direction and throw speed, which the next burst hands to the weapon.
 */
#include "ai/agent/FireController.h"

#include <cmath>

#include "ai/agent/AgentSoldier.h"
#include "ai/agent/CArchetypeManager.h"
#include "ai/agent/SoldierAI.h"
#include "ai/agent/WeaponController.h"
#include "ai/nav/IRigInstance.h"
#include "ai/rigs/MMGPoint.h"
#include "ai/rigs/RigController.h"
#include "ai/rigs/RigPointEvents.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "core/MathRandom.h"
#include "game/EventReceivers.h"
#include "objects/CSoldierObject.h"
#include "objects/CWeapon.h"
#include "scene/SceneNode.h"
#include "scene/WeaponClass.h"

namespace {

CVector3 TurnedAbout(const CVector3& v, const CVector3& axis, float angle) {
  CMatrix turn(true);
  turn.BuildRot(axis, angle);
  return turn.TransformVector(v);
}

}  // namespace

CWeapon* FireController::WeaponInSlot(int slot) const {
  const CSoldierObject* soldier = SoldierOf(m_pAgent);
  return soldier != nullptr ? soldier->GetWeaponSlot(slot) : nullptr;
}

CVector3 FireController::MuzzlePosition() const {
  const CSoldierObject* soldier = SoldierOf(m_pAgent);
  if (soldier == nullptr) return CVector3(0.0f, 0.0f, 0.0f);
  CMatrix emitter(true);
  soldier->GetBulletEmitterMatrix(emitter);
  return emitter.GetPos();
}

CVector3 FireController::AimPointOf(const TargetableObject& target) const {
  return target.GetWeaponAimLocation(m_pAgent);
}

void FireController::Update(float dt) {
  UpdateAim(dt);
  if (m_firing == 1) UpdateBurst();
}

void FireController::ReCalcTarget() {
  const TargetableObject* target = m_pAgent != nullptr ? m_pAgent->Targeting().GetLastComputedTarget() : nullptr;
  // Without a target the old direction and distance stay; clearing them is left to UpdateAim.
  if (target == nullptr) return;
  const CVector3 line = AimPointOf(*target) - MuzzlePosition();
  m_fTargetDistance = line.Length();
  // At zero distance the zero vector avoids a division by zero, and HasGoodShot reads it as no
  // shot.
  m_aimDirection = m_fTargetDistance > 0.0f ? line * (1.0f / m_fTargetDistance) : CVector3(0.0f, 0.0f, 0.0f);
}

void FireController::UpdateAim(float dt) {
  if (m_pAgent == nullptr || m_pAgent->GetIsDying()) return;
  const TargetableObject* target = m_pAgent->Targeting().GetLastComputedTarget();
  if (target == nullptr) {
    // The zero fire direction also marks that no aim exists yet, so the next target starts with
    // the scattered first aim below instead of a swing from the old line.
    m_aimDirection = m_fireDirection = CVector3(0.0f, 0.0f, 0.0f);
    m_fTargetDistance = 0.0f;
    return;
  }
  ReCalcTarget();
  // The first aim jumps straight to the target, off by up to 0.05 radians (about 2.9 degrees)
  // about each axis. The lag begins with the next update.
  if (m_fireDirection.LengthSquared() < kZeroDirectionSquared) {
    const float aboutZ = MathFunRandomReal(-kFirstAimScatter, kFirstAimScatter);
    const float aboutX = MathFunRandomReal(-kFirstAimScatter, kFirstAimScatter);
    m_fireDirection = TurnedAbout(TurnedAbout(m_aimDirection, CVector3(0.0f, 0.0f, 1.0f), aboutZ),
                                  CVector3(1.0f, 0.0f, 0.0f), aboutX);
    return;
  }
  // A mounted gun cannot swing past its traverse.
  if (m_bFiringMMG && m_firing != 0 && !CanAttackPosition(target)) return;
  const AI::Archetype::Record* archetype = m_pAgent->GetArchetype();
  if (archetype == nullptr) return;
  // A range of 0 (an archetype without one) leaves every target at the near rate.
  const float range = archetype->targetingRange;
  const float r = range > 0.0f ? m_fTargetDistance / range : 0.0f;
  // A straight-line blend of the two rates. With 2 at range and 6 at zero range, a target at a
  // quarter of the range gives 2 + 0.75 * 4 = 5.
  const float rate = archetype->aimLagAtRange + (1.0f - r) * (archetype->aimLagAtZeroRange - archetype->aimLagAtRange);
  const float seconds = dt / kTicksPerSecond;
  // Each component lags on its own, so the length changes during a swing: halfway from (1,0,0) to
  // (0,1,0) lies (0.5,0.5,0), of length 0.71.
  m_fireDirection.x = MathFunLag(m_aimDirection.x, rate, m_fireDirection.x, seconds);
  m_fireDirection.y = MathFunLag(m_aimDirection.y, rate, m_fireDirection.y, seconds);
  m_fireDirection.z = MathFunLag(m_aimDirection.z, rate, m_fireDirection.z, seconds);
}

void FireController::AimWeapon(CWeapon& weapon) {
  weapon.SetFiringDirection(m_fireDirection);
  CVector3 origin;
  weapon.GetPosition(origin);
  weapon.SetPreviousMuzzlePosition(origin);
  weapon.SetMuzzlePosition(MuzzlePosition());
}

void FireController::UpdateBurst() {
  CWeapon* weapon = WeaponInSlot(m_weaponSlot);
  if (weapon == nullptr) return;
  // A firearm is aimed again whenever its fire timer has run out, so a long burst follows the
  // target. A thrown weapon keeps the direction StartFiring gave it, which preserves the computed
  // arc.
  if (weapon->GetFireTimer() <= 0.0f && IsFirearm(*weapon)) AimWeapon(*weapon);
  // Shots are counted from the weapon's own flag, so the burst keeps pace with the weapon's rate
  // of fire.
  if ((weapon->GetFlagsA() & CWeapon::kFiredThisFrame) != 0) {
    ++m_bulletsFired;
    if (m_weaponSlot != CSoldierObject::kGrenade && m_weaponSlot != CSoldierObject::kMountedGun) {
      const WeaponProperties& properties = weapon->GetProperties();
      // The random climb is drawn in degrees and summed in radians. It is not added to the fire
      // direction here; callers read it through GetAimElevation.
      m_fAimElevation += kestrel::core::DegreesToRadians(MathFunRandomReal(properties.aiAimOffsetMin, properties.aiAimOffsetMax));
    }
    // Tested after the increment: a burst of 3 ends on its third shot, and a request for 0 still
    // lets one shot out.
    if (m_bulletsFired >= m_bulletsToFire) {
      EndBurst(*weapon);
      m_fAimElevation = 0.0f;
    }
    return;
  }
  // Reached only in an update without a shot, so the round that empties the clip has been counted
  // before the burst ends here.
  if (weapon->GetClip() == 0) {
    EndBurst(*weapon);
  } else if (weapon->IsReloading()) {
    // Rounds are left: the burst fires them rather than wait on a reload.
    weapon->CancelReloading();
  }
}

void FireController::StartFiring(int bullets, int slot, AI::Weapon::EFireDirectionBase base) {
  m_weaponSlot = slot;
  m_firing = 1;
  m_bulletsFired = 0;
  m_bulletsToFire = bullets;
  m_fireDirectionBase = base;
  if (slot != CSoldierObject::kMountedGun) m_bOnMountedGun = false;
  CWeapon* weapon = WeaponInSlot(slot);
  if (weapon == nullptr) return;
  // The throw speed belongs to an arc toward a target, so without one the weapon keeps its
  // multiplier. An arc speed of 18 gives a multiplier of 18 / 6 = 3.
  const bool hasTarget = m_pAgent != nullptr && m_pAgent->Targeting().GetLastComputedTarget() != nullptr;
  // A soldier's thrown weapon launches at its speed multiplier (m/s).
  if (hasTarget && !IsFirearm(*weapon)) weapon->SetSpeedMultiplier(m_fThrowSpeed / kThrowSpeedDivisor);
  // Must come before Shoot, so that the first shot leaves with this burst's direction and muzzle.
  AimWeapon(*weapon);
  weapon->Shoot(CWeapon::kAutomatic, 0.0f, -1.0f);
}

void FireController::EndBurst(CWeapon& weapon) {
  // Dropping the rig makes the three traverse checks answer false until SetFiringMMG names a rig
  // again.
  m_bFiringMMG = false;
  m_pMMGRig = nullptr;
  weapon.StopFiring();
  // A grenade goes back out of sight once thrown.
  if (weapon.GetProperties().weaponClass == WeaponClass::kThrown) {
    if (CSoldierObject* soldier = SoldierOf(m_pAgent)) soldier->HideThrowWeapon(true);
  }
  // The weapon slot is kept, so HasGoodShot still applies the mounted gun's wider tolerance
  // between bursts.
  m_firing = 0;
  m_bulletsFired = 0;
  m_bulletsToFire = 0;
}

void FireController::StopFiring() {
  CWeapon* weapon = WeaponInSlot(m_weaponSlot);
  if (weapon != nullptr) EndBurst(*weapon);
}

bool FireController::HasGoodShot() const {
  if (m_fireDirection.LengthSquared() < kZeroDirectionSquared || m_aimDirection.LengthSquared() < kZeroDirectionSquared ||
      m_fTargetDistance <= 0.0f) {
    return false;
  }
  const AI::Archetype::Record* archetype = m_pAgent != nullptr ? m_pAgent->GetArchetype() : nullptr;
  if (archetype == nullptr) return false;
  // The lagging fire direction is not of unit length: the cosine is clamped for acos.
  float cosine = m_fireDirection.Dot(m_aimDirection);
  // Rounding can carry the product slightly above 1, where acos returns NaN; the comparison below
  // would then refuse a perfect aim.
  cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
  float tolerance = archetype->goodShotTolerance;
  if (m_weaponSlot == CSoldierObject::kMountedGun) tolerance *= 2.0f;
  return std::acos(cosine) <= kestrel::core::DegreesToRadians(tolerance);
}

bool FireController::AttemptGrenadeToss() {
  const TargetableObject* target = m_pAgent != nullptr ? m_pAgent->Targeting().GetLastComputedTarget() : nullptr;
  if (target == nullptr) return false;
  const CVector3 to = target->GetWeaponAimLocation(m_pAgent);
  const AI::RuntimeRig::IRigInstance* rig = m_pAgent->GetRigController().GetRig();
  const bool inCover = rig != nullptr && rig->GetType() == AI::RuntimeRig::RigController::kCoverRigType;
  // The cover point is used only when a throw from cover was requested and the agent really is on
  // a cover rig. The arc calculation is told about the cover in either case.
  const CVector3 from = m_bThrowFromCover && inCover ? m_coverVisibilityPoint : MuzzlePosition();
  WeaponController::ThrowInfo arc;
  WeaponController::CalcThrowInformation(m_throwDistance, from, to, inCover, arc);
  if (arc.angleIndex == WeaponController::kNoThrowArc) return false;
  // A nonzero result rejects the throw. Direction and speed are written only after both tests
  // pass, so a failed attempt leaves the earlier ones untouched.
  if (m_pAgent->WeaponSystem().CheckClearThrow2(m_throwDistance, from, to, arc) != 0) return false;
  // StartFiring has to follow before the next Update, which would pull this direction back toward
  // the straight aim line.
  m_fireDirection = arc.direction;
  m_fThrowSpeed = arc.speed;
  return true;
}

const AI::RuntimeRig::MMGPoint* FireController::MountedGunPoint() const {
  // Looked up on every query and not stored, so the rig pointer is the only link EndBurst has to
  // drop.
  return AI::RuntimeRig::MMGPoint::OfRig(m_pMMGRig);
}

bool FireController::CanAttackPosition(const TargetableObject* target) const {
  const AI::RuntimeRig::MMGPoint* gun = MountedGunPoint();
  return target != nullptr && gun != nullptr && gun->CanAttackPosition(target->GetVisualAimLocation(m_pAgent));
}

bool FireController::CanAttackHorizontalAngle(float angle) const {
  const AI::RuntimeRig::MMGPoint* gun = MountedGunPoint();
  return gun != nullptr && gun->CanAttackHorizontalAngle(angle);
}

bool FireController::CanAttackVerticalAngle(float angle) const {
  const AI::RuntimeRig::MMGPoint* gun = MountedGunPoint();
  return gun != nullptr && gun->CanAttackVerticalAngle(angle);
}
