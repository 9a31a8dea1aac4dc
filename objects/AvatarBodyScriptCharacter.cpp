/*
 * Fills the script's view of an avatar by copying values from the body at the moment of the call.
 * The answer is true even without a weapon.
 */
#include "objects/AvatarBodyScriptCharacter.h"

#include "objects/CAvatarBody.h"
#include "objects/CWeapon.h"

AvatarBodyScriptCharacter::AvatarBodyScriptCharacter(CAvatarBody& body) : AnimObjectScriptCharacter(body), m_body(body) {}

bool AvatarBodyScriptCharacter::GetScriptAvatar(ORVO::Anim::Pose::ScriptAvatar& out) const {
  const CWeapon* weapon = m_body.GetAvatarWeapon();
  // An avatar with no weapon reports class 0.
  out.weaponClass = weapon != nullptr ? weapon->GetWeaponId() : 0;
  out.velocity = m_body.m_velocity;
  out.peek = m_body.GetAvatarPeek();
  out.lean = m_body.m_lean;
  out.hitDirection = m_body.m_damageEvent.GetHitDirection();
  out.moveDirection = m_body.m_relativeMoveAngle;
  out.forwardBackBlend = m_body.m_fwdBckBlend;
  out.idleMoveBlend = m_body.m_idleMoveBlend;
  return true;
}
