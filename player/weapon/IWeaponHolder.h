#pragma once
// What a first-person weapon model asks of the player holding it, beyond his avatar
// context (his camera and index): the model in his hand and his map, the field of view
// his view draws with, whether he looks along a mounted gun, and where his shots
// point while he aims with the pointer. The player's scene node answers this kind
// (SceneNodeCast<IWeaponHolder>). Main thread.

#include "scene/SceneNodeKind.h"

class CVector3;
class PlayerWeaponObject;

class IWeaponHolder {
 public:
  static constexpr SceneNodeKind kSceneNodeKind{"IWeaponHolder"};

  virtual ~IWeaponHolder() = default;
  // The model in hand, the grenade model and the map model; null for none.
  virtual PlayerWeaponObject* GetCurrentPlayerWeapon() const = 0;
  virtual PlayerWeaponObject* GetGrenadePlayerWeapon() const = 0;
  virtual PlayerWeaponObject* GetMapPlayerWeapon() const = 0;
  // The field of view of the holder's view (degrees).
  virtual float GetFOV() const = 0;
  // The view looks along a mounted gun: shots then leave from the gun.
  virtual bool IsInMountedGunView() const = 0;
  // The axes of the fire point in hand (barrel forward, right, up), which the
  // pointer aiming of the holder's shots follows.
  virtual void SetFireAxes(const CVector3& forward, const CVector3& right, const CVector3& up) = 0;
};
