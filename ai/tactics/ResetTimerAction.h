#pragma once
// An action that restarts one of the agent's tactic timers when the queue reaches it
// and ends at once: a tactic queues it after a step so that the timer measures from
// that step's end. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"

class ResetTimerAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("RTAA");

  uint32_t GetType() const override { return kType; }
  // Resets the timer of the index (none while it is negative); never goes on.
  bool Run(float dt, SoldierAI* agent) override;
  int32_t GetTimerIndex() const { return m_timerIndex; }
  void SetTimerIndex(int32_t index) { m_timerIndex = index; }

 private:
  int32_t m_timerIndex = -1;
};
