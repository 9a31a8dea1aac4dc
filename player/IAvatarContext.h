#pragma once
// The face of a player's avatar that the rest of the game asks about: its camera,
// whose player index identifies the avatar's view, its weapons and aim, and its
// reactions. Avatars are scene nodes that answer AsAvatarContext; each answer below is
// the one an avatar gives when its class does not say otherwise.

#include <cstdint>

class CCamera;
class CVector3;
class CWeapon;
class Player;
class SceneNode;

class IAvatarContext {
 public:
  // IsEnabled flags.
  static constexpr uint32_t kParachutingFlag = 0x400u;       // the player hangs under a parachute
  static constexpr uint32_t kLockedFlag = 0x800u;            // the player is locked in place
  static constexpr uint32_t kTurningLockedFlag = 0x1000u;    // the player cannot turn
  static constexpr uint32_t kMountedGunFlag = 0x2000u;  // the player mans a mounted gun
  static constexpr uint32_t kShootingBlockedFlag = 0x80000u; // the player cannot shoot
  static constexpr uint32_t kAimingFlag = 0x02000000u;  // the player aims down the sights

  virtual ~IAvatarContext() = default;
  // The avatar's camera; null while it has none.
  virtual CCamera* GetCamera() const { return nullptr; }
  // The avatar's own scene node (its velocity, event receiver); null while it has none.
  virtual SceneNode* GetAvatarNode() { return nullptr; }
  // The avatar's health; 0 or less is dead.
  virtual float GetHealth() const { return 0.0f; }
  // The avatar's side: 1 Allied, 2 Axis.
  virtual int GetTeamEnum() const { return 1; }
  // The player of the avatar, or null.
  virtual Player* AsPlayer() { return nullptr; }
  virtual const Player* AsPlayer() const { return nullptr; }
  virtual int GetPlayerIndex() const { return 0; }
  // Whether any of the given state flags is set.
  virtual bool IsEnabled(uint32_t) const { return false; }
  // The world weapon the avatar holds, and its primary weapon; null for none.
  virtual CWeapon* GetCurrentWeapon() const { return nullptr; }
  virtual CWeapon* GetPrimaryWeapon() const { return nullptr; }
  // The spread of the avatar's aim, radians per unit of a weapon's spread factor.
  virtual float GetAccuracy() const { return 0.0f; }
  // Starts reloading the current weapon.
  virtual void ReloadWeapon() {}
  // An explosion at position reached the avatar along direction (unit), with blast
  // radius and the distance relative to it.
  virtual void ReactToExplosion(const CVector3&, const CVector3&, float, float) {}
  // The grenade the avatar carries; null when it has none.
  virtual CWeapon* GetGrenadeWeapon() const { return nullptr; }
};
