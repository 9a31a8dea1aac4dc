#pragma once
// What the animation scripts read of a first-person weapon model: its weapon's clip
// count, and, when the model is not a part of the player (whose parts ask of his
// current model), its own weapon's modifiers, the upgrade being attached to it and its
// special-reload counter, read without counting.

#include <cstdint>

#include "objects/AnimObjectScriptCharacter.h"

class PlayerWeaponObject;

class WeaponModelScriptCharacter : public AnimObjectScriptCharacter {
 public:
  explicit WeaponModelScriptCharacter(PlayerWeaponObject& model);
  int GetWeaponModelClip() const override;
  bool GetWeaponHasUpgrade(uint32_t id) const override;
  bool GetAttachingUpgrade(uint32_t id) const override;
  int GetSpecialReloadCounter() override;

 private:
  PlayerWeaponObject& m_model;
};
