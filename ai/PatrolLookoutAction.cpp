#include "ai/PatrolLookoutAction.h"

#include "ai/SoldierAI.h"
#include "ai/TargetingSystem.h"

bool PatrolLookoutAction::Run(float, SoldierAI* agent) {
  if (agent == nullptr) return false;
  const TargetingSystem& targeting = agent->Targeting();
  if (targeting.GetLastComputedTarget() == nullptr || !targeting.IsCurrentTargetVisible()) return true;
  // The pass broken off is walked again, from where he stands, once the fight is over.
  agent->ResumePatrolPass();
  return false;
}
