/*
 * Restarts one tactic timer of the agent in a single run, passing over a missing agent or an unset
 * index.
 */
#include "ai/tactics/ResetTimerAction.h"

#include "ai/agent/SoldierAI.h"
#include "ai/agent/TimerController.h"

bool ResetTimerAction::Run(float, SoldierAI* agent) {
  if (agent != nullptr && m_timerIndex >= 0) {
    agent->GetTimerController()->ResetTimer(static_cast<unsigned int>(m_timerIndex));
  }
  return false;
}
