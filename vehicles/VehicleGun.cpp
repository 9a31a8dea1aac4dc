/*
 * Makes, fires and returns one pooled weapon on behalf of a vehicle. Make has to succeed before
 * Fire does anything; Fire then passes the weapon the last and current muzzle positions and a
 * direction before it shoots, and Release leaves the gun ready for another Make.
 */
#include "vehicles/VehicleGun.h"

#include "core/CMatrix.h"
#include "objects/CWeaponFactory.h"
#include "scene/CollisionGroups.h"
#include "scene/SceneNode.h"

// A weapon already held ends the call at once, so a different id, carrier or side takes effect
// only after Release.
bool VehicleGun::Make(uint32_t weaponId, SceneNode& carrier, uint32_t attachPoint, bool axis) {
  if (m_weapon.Get() != nullptr) return true;
  if (weaponId == 0) return false;
  CWeapon::InitStruct init;
  init.weaponId = weaponId;
  init.properties = CWeaponFactory::GetWeaponPropertiesByCRC(static_cast<int>(weaponId));
  init.owner = &carrier;
  init.initialAmmo = kAmmunition;
  if (init.properties == nullptr) return false;
  CWeapon* weapon = CWeapon::Create(init);
  if (weapon == nullptr) return false;
  static_cast<SceneNode*>(weapon)->Attach(carrier, InheritFromParent::All, attachPoint);
  weapon->StaticObjectSetDrawEnabled(false);
  const bool projectile = weapon->GetProperties().projectileKind == 1;
  weapon->SetBulletCollisionId(axis ? (projectile ? CLSN_ID_AXIS_BULLET : CLSN_ID_AXIS_THROWN)
                                    : (projectile ? CLSN_ID_ALLIED_BULLET : CLSN_ID_ALLIED_THROWN));
  m_weapon.Set(weapon);
  return true;
}

bool VehicleGun::Fire(const CMatrix& muzzle) {
  CWeapon* weapon = m_weapon.Get();
  if (weapon == nullptr) return false;
  // The shot before's origin becomes the weapon's previous one.
  weapon->SetPreviousMuzzlePosition(m_hasFired ? m_origin : muzzle.GetPos());
  m_origin = muzzle.GetPos();
  m_hasFired = true;
  weapon->SetMuzzlePosition(m_origin);
  CVector3 direction = muzzle.GetFront();
  // A zero forward axis is passed on as it is, since it has no length to scale.
  if (direction.LengthSquared() > 0.0f) direction.SetLength(1.0f);
  weapon->SetFiringDirection(direction);
  weapon->Shoot(CWeapon::kSingleShotAlt, kTriggerValue, -1.0f);
  return true;
}

void VehicleGun::Release() {
  if (CWeapon* weapon = m_weapon.Get()) CWeaponFactory::DestroyWeapon(weapon);
  m_weapon.Set(nullptr);
  m_hasFired = false;
}
