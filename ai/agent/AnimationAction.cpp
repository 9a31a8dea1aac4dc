#include "ai/agent/AnimationAction.h"

#include "ai/agent/WeaponController.h"

void AnimationAction::UpdateAimTargetApproach(float, SoldierAI* agent) {
  const TargetableObject* target = GetTarget();
  if (target == nullptr) {
    m_aimPointA = CVector3(0.0f, 0.0f, 0.0f);
    m_aimPointB = CVector3(0.0f, 0.0f, 0.0f);
    return;
  }
  // Where this agent aims its weapon at the target.
  const CVector3 aim = target->GetWeaponAimLocation(agent);
  m_aimPointA = aim;
  m_aimPointB = aim;
}
