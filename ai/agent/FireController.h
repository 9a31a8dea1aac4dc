#pragma once
// The part of a soldier agent that points and pulls the trigger. Every update it
// measures the line from the muzzle to the current target's aim point and swings the
// fire direction toward it at a rate that grows as the target nears (the archetype's
// aim-lag rates at the targeting range's edge and at zero range); during a burst it
// hands that direction and the muzzle to the weapon, counts the shots the weapon
// fires, adds the weapon's recoil climb, and stops the weapon when the burst is
// complete or the clip runs dry. A pending grenade toss waits here for a clear arc
// (ai/agent/WeaponController.h). Lives inside the agent's weapon controller. Steps are in
// frames of 1/59.94 s. Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/CVector3.h"

class CWeapon;
class SoldierAI;
class TargetableObject;
namespace AI::RuntimeRig {
class IRigInstance;
class MMGPoint;
}  // namespace AI::RuntimeRig

namespace AI::Weapon {
// Handed to the weapon with a burst.
enum EFireDirectionBase : int32_t { kFireDirectionBase0 = 0 };
// The arc of a grenade toss: a bounce that lands short and rolls on, or straight at
// the target point.
enum THROW_DISTANCE : int32_t { kBounceThrow = 0, kDirectThrow = 1 };
}  // namespace AI::Weapon

class FireController {
 public:
  // Direction vectors shorter than this (squared) count as none.
  static constexpr float kZeroDirectionSquared = 1e-6f;
  // The largest random turn (radians, about world Z then world X) of the first aim.
  static constexpr float kFirstAimScatter = 0.05f;
  // A thrown weapon receives this fraction of the arc's launch speed.
  static constexpr float kThrowSpeedDivisor = 6.0f;

  virtual ~FireController() = default;

  void Init(SoldierAI* agent) { m_pAgent = agent; }
  // The aim, then the burst's bookkeeping, for dt frames.
  void Update(float dt);
  // Starts a burst of the bullets from the weapon slot (a thrown weapon: one toss).
  void StartFiring(int bullets, int slot, AI::Weapon::EFireDirectionBase base);
  // Ends the burst; a missing weapon in the burst's slot leaves the counters as they
  // are.
  void StopFiring();
  bool IsFiring() const { return m_firing != 0; }
  // The aim direction and distance, from the muzzle to the current target, now.
  void ReCalcTarget();
  // Whether the fire direction lies within the archetype's good-shot tolerance of the
  // aim direction (twice it on a mounted gun).
  bool HasGoodShot() const;
  // The mounted gun's traverse, for a mounted-gun burst: the target's visual aim
  // location seen from the gun's pivot must lie within the gun's side limits (relative
  // to the rig's heading) and its upper and lower limits; limits in degrees, strict.
  // False without a mounted-gun rig or gun.
  bool CanAttackPosition(const TargetableObject* target) const;
  // Radians counter-clockwise from +Y.
  bool CanAttackHorizontalAngle(float angle) const;
  // Radians above (+) or below (-) the horizontal.
  bool CanAttackVerticalAngle(float angle) const;
  // Looks for a clear arc to the current target (ai/agent/WeaponController.h) with the
  // current arc kind; on success the fire direction and throw speed take it.
  bool AttemptGrenadeToss();

  int GetBulletsFired() const { return m_bulletsFired; }
  int GetBulletsToFire() const { return m_bulletsToFire; }
  int GetWeaponSlot() const { return m_weaponSlot; }
  const CVector3& GetAimDirection() const { return m_aimDirection; }
  const CVector3& GetFireDirection() const { return m_fireDirection; }
  void SetFireDirection(const CVector3& direction) { m_fireDirection = direction; }
  float GetTargetDistance() const { return m_fTargetDistance; }
  float GetThrowSpeed() const { return m_fThrowSpeed; }
  // Radians the current burst's recoil has raised the aim.
  float GetAimElevation() const { return m_fAimElevation; }
  bool GetThrowFromCover() const { return m_bThrowFromCover; }
  void SetThrowFromCover(bool fromCover) { m_bThrowFromCover = fromCover; }
  bool IsTossPending() const { return m_bTossPending; }
  void SetTossPending(bool pending) { m_bTossPending = pending; }
  AI::Weapon::THROW_DISTANCE GetThrowDistance() const { return m_throwDistance; }
  void SetThrowDistance(AI::Weapon::THROW_DISTANCE kind) { m_throwDistance = kind; }
  void SetCoverVisibilityPoint(const CVector3& point) { m_coverVisibilityPoint = point; }
  const CVector3& GetCoverVisibilityPoint() const { return m_coverVisibilityPoint; }
  bool IsOnMountedGun() const { return m_bOnMountedGun; }
  void SetOnMountedGun(bool on) { m_bOnMountedGun = on; }
  void SetFiringMMG(AI::RuntimeRig::IRigInstance* rig) {
    m_bFiringMMG = rig != nullptr;
    m_pMMGRig = rig;
  }
  bool IsFiringMMG() const { return m_bFiringMMG; }

  // The weapon of the agent's soldier in the slot; null without one.
  CWeapon* WeaponInSlot(int slot) const;
  // The muzzle (bullet emitter) position of the agent's soldier.
  CVector3 MuzzlePosition() const;

 private:
  void UpdateAim(float dt);
  // The mounted-gun point of the burst's rig, asked through the rig's receiver; null
  // for none.
  const AI::RuntimeRig::MMGPoint* MountedGunPoint() const;
  void UpdateBurst();
  // The point of the current target this agent aims at.
  CVector3 AimPointOf(const TargetableObject& target) const;
  // The weapon takes the fire direction and the muzzle as its shot's origin, keeping
  // the origin before as the previous one.
  void AimWeapon(CWeapon& weapon);
  // StopFiring's steps for the weapon in the burst's slot.
  void EndBurst(CWeapon& weapon);

  SoldierAI* m_pAgent = nullptr;
  int m_firing = 0;
  int m_bulletsFired = 0;
  int m_bulletsToFire = 0;
  int m_weaponSlot = 0;
  AI::Weapon::EFireDirectionBase m_fireDirectionBase = AI::Weapon::kFireDirectionBase0;
  bool m_bOnMountedGun = false;
  CVector3 m_aimDirection{0.0f, 0.0f, 0.0f};
  float m_fTargetDistance = 0.0f;
  CVector3 m_fireDirection{0.0f, 0.0f, 0.0f};
  float m_fThrowSpeed = 0.0f;
  float m_fAimElevation = 0.0f;
  bool m_bThrowFromCover = false;
  bool m_bTossPending = false;
  AI::Weapon::THROW_DISTANCE m_throwDistance = AI::Weapon::kBounceThrow;
  CVector3 m_coverVisibilityPoint{0.0f, 0.0f, 0.0f};
  bool m_bFiringMMG = false;
  AI::RuntimeRig::IRigInstance* m_pMMGRig = nullptr;
};
