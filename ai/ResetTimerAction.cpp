/*
 * Resets one of the agent's timers, skipping a negative index, and finishes in a single step.
 */
#include "ai/ResetTimerAction.h"

#include "ai/SoldierAI.h"
#include "ai/TimerController.h"

bool ResetTimerAction::Run(float, SoldierAI* agent) {
  if (agent != nullptr && m_timerIndex >= 0) {
    agent->GetTimerController()->ResetTimer(static_cast<unsigned int>(m_timerIndex));
  }
  return false;
}
