/*
 * Answers the animation scripts' queries about one soldier by reading his weapon slot 0 and his
 * agent afresh at each call; it adds no values of its own, only a reference, so the soldier must
 * outlive it.
 */
#include "objects/SoldierScriptCharacter.h"

#include "objects/CSoldierObject.h"
#include "scene/DamageEvent.h"
#include "objects/CWeapon.h"

SoldierScriptCharacter::SoldierScriptCharacter(CSoldierObject& soldier)
    : AnimObjectScriptCharacter(soldier), m_soldier(soldier) {}

uint32_t SoldierScriptCharacter::GetSlot0WeaponClass() const {
  const CWeapon* weapon = m_soldier.GetWeaponSlot(0);
  // Without a weapon in the slot the answer is 0, so scripts can ask whether or not he is armed.
  return weapon != nullptr ? weapon->GetWeaponId() : 0;
}

int SoldierScriptCharacter::GetSlot0WeaponClip() const {
  const CWeapon* weapon = m_soldier.GetWeaponSlot(0);
  // 0 also stands for a slot without a weapon, not just for an empty clip.
  return weapon != nullptr ? weapon->GetClip() : 0;
}

ORVO::Anim::Pose::ScriptDamage SoldierScriptCharacter::GetLastDamage() const {
  const DamageEvent& damage = m_soldier.GetSoldierAgent().GetLastHit();
  ORVO::Anim::Pose::ScriptDamage out;
  out.hitLocation = damage.GetHitLocation();
  out.hitDirection = damage.GetHitDirection();
  out.damageType = damage.GetDamageType();
  out.weaponKind = damage.GetDamageKind();
  out.amount = damage.GetAmount();
  return out;
}

float SoldierScriptCharacter::GetHealth() const { return m_soldier.GetSoldierAgent().GetHealth(); }

float SoldierScriptCharacter::GetMaxHealth() const {
  return m_soldier.GetSoldierAgent().GetMaxHealth();
}

int SoldierScriptCharacter::GetHealthState() const {
  return m_soldier.GetSoldierAgent().GetHealthState();
}

uint32_t SoldierScriptCharacter::GetRigFlags() const {
  return m_soldier.GetSoldierAgent().GetRigFlags();
}

uint32_t SoldierScriptCharacter::GetRigType() const {
  return m_soldier.GetSoldierAgent().GetRigType();
}
