#pragma once
// The face of a player's avatar that the rest of the game asks about: its camera,
// whose player index identifies the avatar's view, its weapons and aim, and its
// reactions. Avatars are scene nodes that answer this kind (SceneNodeCast<IAvatarContext>);
// each answer below is the one an avatar gives when its class does not say otherwise.

#include <cstdint>

#include "scene/SceneNodeKind.h"

class CCamera;
class CVector3;
class CWeapon;
class Player;
class SceneNode;

class IAvatarContext {
 public:
  // The scene node of a player answers this kind (scene/SceneNodeKind.h).
  static constexpr SceneNodeKind kSceneNodeKind{"IAvatarContext"};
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
  // The avatar's nation (1 British, 2 Russian, 3 German; any other value American).
  virtual int32_t GetNationality() const { return 0; }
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
  // Back to life at the avatar's spawn point.
  virtual void Respawn() {}

  // ---- what the avatar carries for the multiplayer mode objects ----
  // The pickup kinds of the things carried: a flag of the single-flag modes (7), the
  // bomb (8), the flags of the two sides (9, 10), a scavenger-hunt item (12).
  static constexpr int32_t kPowerupSingleFlag = 7;
  static constexpr int32_t kPowerupBomb = 8;
  static constexpr int32_t kPowerupAlliedFlag = 9;
  static constexpr int32_t kPowerupAxisFlag = 10;
  static constexpr int32_t kPowerupScavengerItem = 12;
  // An avatar of no multiplayer mode carries nothing.
  virtual bool HasBomb() const { return false; }
  virtual void SetHasBomb(bool) {}
  virtual bool CTFHasFlag() const { return false; }
  virtual void SetCTFHasFlag(bool) {}
  virtual int32_t GetCTFFlagType() const { return kPowerupSingleFlag; }
  virtual void SetCTFFlagType(int32_t) {}
  // The compass bead of the place a carried flag is to be brought to.
  virtual void SetCTFDropZoneInfo(int32_t, const CVector3&) {}
  // The scavenger-hunt item carried (-1: none).
  virtual bool ScavengerHuntHasPickup() const { return false; }
  virtual void SetScavengerHuntPickup(int32_t) {}
  virtual int32_t GetScavengerHuntPickup() const { return -1; }
  // The scavenger hunt's time at the home point, in ticks, and whether the avatar is in it.
  virtual float GetHomePointTimer() const { return 0.0f; }
  virtual void SetHomePointTimer(float) {}
  virtual void ResetHomePointTimer() {}
  virtual void SetScavengerHuntInHomePoint(bool) {}
  virtual bool GetScavengerHuntInHomePoint() const { return false; }
  // The multiplayer class (-1: none).
  virtual int32_t GetCurrentMPClass() const { return -1; }
};
