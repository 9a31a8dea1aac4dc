#pragma once
// What the mounted machine gun's and the tank main gun's scripts know of their owners:
// the first-person model whose gun they work and the arms that hold it (either may be
// null), with the questions both scripts ask of them. Main thread only.

#include <cstdint>
#include "player/state/PlayerState.h"
#include "player/scripts/WeaponScript.h"
#include "scriptobjects/ScriptMessages.h"

class CWeapon;
class Player;
class PlayerArms;
class PlayerWeaponObject;

class HeavyGunOwners {
 public:
  // Events both scripts answer.
  static constexpr uint32_t kEventSetUp = PlayerEvents::kEventWeaponInit;
  static constexpr uint32_t kEventSetUpUnsent = ScriptMessage::kActivate;  // the same; nothing sends it
  static constexpr uint32_t kEventFire = PlayerEvents::kEventFire;
  static constexpr uint32_t kEventSwapOut = PlayerEvents::kEventLowerEnd;
  static constexpr uint32_t kEventSwapIn = PlayerEvents::kEventRaiseEnd;
  static constexpr uint32_t kEventAnimationDone = WeaponScript::kEventAnimationDone;
  static constexpr uint32_t kEventTransitionDone = PlayerEvents::kEventTimerDone;
  static constexpr uint32_t kEventShoot = WeaponScript::kEventShoot;
  // A round: the weapon's shoot type and shot count, as for every weapon script.
  static constexpr int kShootType = WeaponScript::kShootType;
  static constexpr int kShotCount = WeaponScript::kShotCount;
  // The arms' sighting and the spine's lean: partitions and blends.
  static constexpr int kArmsPartition = WeaponScript::kArmsPartition;
  static constexpr int kSpinePartition = WeaponScript::kSpinePartition;
  static constexpr float kSpineBlend = WeaponScript::kArmsBlend;
  static constexpr int kNoDoneEvent = WeaponScript::kNoDoneEvent;

  // The model whose gun the script works and the arms that hold it (either may be
  // null); the model is made ready and free.
  void SetOwners(PlayerWeaponObject* model, PlayerArms* arms) { StoreOwners(model, arms); }
  PlayerWeaponObject* GetModel() const { return m_model; }
  PlayerArms* GetArms() const { return m_arms; }

 protected:
  // Stores both owners; the model is made ready and free.
  void StoreOwners(PlayerWeaponObject* model, PlayerArms* arms);
  // The player holding the model; null for none or another owner.
  Player* GetPlayerOwner() const;
  CWeapon* GetWeapon() const;
  // Rounds in the model's clip; 0 without a model.
  int GetClip() const;
  // The model's animation folder, whose hands animations the arms play; null
  // without a model.
  const char* ModelFolder() const;
  // Whether the arms have the named animation (false without arms).
  bool HasArmAnim(const char* name) const;
  // The model's weapon-ready and swap-allowed flags, together.
  void SetReadyFlags(bool ready);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
};
