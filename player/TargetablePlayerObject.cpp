/*
 * Answers where a targeted player is seen and stands by asking its owner, or the origin before
 * SetOwner.
 */
#include "player/TargetablePlayerObject.h"

#include "player/Player/Player.h"

CVector3 TargetablePlayerObject::GetVisualAimLocation(const SoldierAI*) const {
  return m_owner != nullptr ? m_owner->GetEyePosition() : CVector3(0.0f, 0.0f, 0.0f);
}

void TargetablePlayerObject::GetGroundLocation(CVector3& out) const {
  out = m_owner != nullptr ? m_owner->GetPosition() : CVector3(0.0f, 0.0f, 0.0f);
}
