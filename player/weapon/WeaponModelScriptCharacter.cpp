/*
 * Answers animation script queries from the base class when PlayerParent finds a player, and from
 * the referenced model otherwise; the clip count comes from the model in both cases. The model
 * must outlive this object.
 */
#include "player/weapon/WeaponModelScriptCharacter.h"

#include "player/weapon/PlayerWeaponObject.h"

WeaponModelScriptCharacter::WeaponModelScriptCharacter(PlayerWeaponObject& model)
    : AnimObjectScriptCharacter(model), m_model(model) {}

int WeaponModelScriptCharacter::GetWeaponModelClip() const { return m_model.GetClip(); }

bool WeaponModelScriptCharacter::GetWeaponHasUpgrade(uint32_t id) const {
  if (PlayerParent() != nullptr) return AnimObjectScriptCharacter::GetWeaponHasUpgrade(id);
  return m_model.WeaponHasModifier(id);
}

bool WeaponModelScriptCharacter::GetAttachingUpgrade(uint32_t id) const {
  if (PlayerParent() != nullptr) return AnimObjectScriptCharacter::GetAttachingUpgrade(id);
  // The upgrade must be listed on the weapon as well as being the one in progress.
  return m_model.WeaponHasModifier(id) && m_model.GetUpgradeBeingAttached() == id;
}

int WeaponModelScriptCharacter::GetSpecialReloadCounter() {
  if (PlayerParent() != nullptr) return AnimObjectScriptCharacter::GetSpecialReloadCounter();
  return m_model.GetSpecialReloadParity();
}
