/*
 * Makes a single sight check, and only if the target is still the one targeting computed last, so
 * a look queued for an earlier enemy does nothing.
 */
#include "ai/tactics/CheckVisibilityTargetAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetingSystem.h"

bool CheckVisibilityTargetAction::Run(float, SoldierAI* agent) {
  const TargetableObject* target = m_target.Get();
  if (agent == nullptr || target == nullptr) return false;
  TargetingSystem& targeting = agent->Targeting();
  if (targeting.GetLastComputedTarget() != target) return false;
  const bool inSight = targeting.CheckLineOfSight(target);
  // The limit is strict: at exactly 5 seconds the target is kept.
  if (!inSight && targeting.TimeSinceLastVisible(target) > kForgetAfterSeconds) {
    targeting.RemoveTarget(target);
    return false;
  }
  if (inSight && m_stopWhenVisible) agent->Actions().RemoveRemainingActions();
  return false;
}
