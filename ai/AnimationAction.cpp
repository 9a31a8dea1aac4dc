#include "ai/AnimationAction.h"

void AnimationAction::UpdateAimTargetApproach(float, SoldierAI* agent) {
  const TargetableObject* target = GetTarget();
  if (target == nullptr) {
    m_aimPointA = CVector3(0.0f, 0.0f, 0.0f);
    m_aimPointB = CVector3(0.0f, 0.0f, 0.0f);
    return;
  }
  // Where this agent aims at the target; the weapon's aim offsets are not applied.
  const CVector3 aim = target->GetVisualAimLocation(agent);
  m_aimPointA = aim;
  m_aimPointB = aim;
}
