#pragma once
// A gun a vehicle's crew fires: a weapon of the game's weapon pool built from a weapon
// definition id (the player weapons' definitions first, then the enemy weapons'),
// carried by the vehicle at one of its attach points, not drawn, its bullets flying
// as its crew's side's. While the id has no
// definition or the pool has no room the gun is missing and is tried again at the
// next Make. A shot is aimed along an attach-point matrix of the vehicle: from its
// position along its forward axis, one single shot at full trigger. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "objects/CWeapon.h"
#include "scene/ISubject.h"

class CMatrix;
class SceneNode;

class VehicleGun {
 public:
  // The ammunition a vehicle's gun is made with.
  static constexpr int16_t kAmmunition = 100;
  // The shot's trigger value (a full pull).
  static constexpr float kTriggerValue = 127.0f;

  VehicleGun() = default;
  VehicleGun(const VehicleGun&) = delete;
  VehicleGun& operator=(const VehicleGun&) = delete;
  // The weapon is left to its pool: vehicles are recycled only at a level's restart
  // and end, when the weapon pool is emptied too (a weapon queued for destruction
  // then would outlive its pool).
  ~VehicleGun() = default;

  // Makes the weapon when it is missing, carried by `carrier` at `attachPoint`; its
  // bullets fly as the Axis side's when `axis`, else as the Allied side's. True when
  // there is one.
  bool Make(uint32_t weaponId, SceneNode& carrier, uint32_t attachPoint, bool axis);
  // One shot from the muzzle matrix's position along its forward axis; false (nothing
  // fired) without a weapon.
  bool Fire(const CMatrix& muzzle);
  // Returns the weapon to its pool.
  void Release();
  CWeapon* Get() const { return m_weapon.Get(); }

 private:
  WeakPtr<CWeapon, SUBJECT_EVENT_MARKED_FOR_DESTRUCTION | SUBJECT_EVENT_DESTROYED> m_weapon;
  CVector3 m_origin{0.0f, 0.0f, 0.0f};  // where the last shot left
  bool m_hasFired = false;
};
