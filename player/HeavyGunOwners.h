#pragma once
// What the mounted machine gun's and the tank main gun's scripts know of their owners:
// the first-person model whose gun they work and the arms that hold it (either may be
// null), with the questions both scripts ask of them. Main thread only.

#include <cstdint>

class CWeapon;
class Player;
class PlayerArms;
class PlayerWeaponObject;

class HeavyGunOwners {
 public:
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
  // Whether the arms have the named animation (false without arms).
  bool HasArmAnim(const char* name) const;
  // The model's weapon-ready and swap-allowed flags, together.
  void SetReadyFlags(bool ready);

  PlayerWeaponObject* m_model = nullptr;
  PlayerArms* m_arms = nullptr;
};
