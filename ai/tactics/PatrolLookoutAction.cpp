#include "ai/tactics/PatrolLookoutAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TargetingSystem.h"

bool PatrolLookoutAction::Run(float, SoldierAI* agent) {
  if (agent == nullptr) return false;
  const TargetingSystem& targeting = agent->Targeting();
  const TargetableObject* inSight = targeting.IsCurrentTargetVisible() ? targeting.GetLastComputedTarget() : nullptr;
  if (!HasRun()) m_seenAtStart = inSight;
  if (inSight == nullptr || inSight == m_seenAtStart) return true;
  // The pass broken off is walked again, from where he stands, once the fight is over.
  agent->ResumePatrolPass();
  return false;
}
