#pragma once
// A voice call queued with the actions it goes with: linked to a queued action, it
// asks the voice-call manager (objects/DialogueManager.h) for its call once, when that
// action starts running, and finishes in the same run. Made by
// AI::DialogueManager::CreateAIDAction. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"

class CAIDAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("AIDA");

  explicit CAIDAction(int32_t call) : m_call(call) {}
  ~CAIDAction() override = default;
  uint32_t GetType() const override { return kType; }
  // Says the call in the voice of the agent's soldier on the first run; always
  // finished.
  bool Run(float dt, SoldierAI* agent) override;
  int32_t GetCall() const { return m_call; }

 private:
  int32_t m_call;
};
