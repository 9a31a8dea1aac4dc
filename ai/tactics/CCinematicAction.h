#pragma once
// A scripted scene of the agent's soldier at a rig: one animation of the rig's package
// played with the soldier anchored on the rig, the rig becoming the agent's. It is
// busy while the animation plays (a run after the cycle's end plays it again); its end
// gives the rig back as a stationary action's does.
// Main thread only.

#include <cstdint>

#include "ai/agent/RigAnimationAction.h"

class CCinematicAction : public RigAnimationAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("CIAT");

  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  bool IsBusy() const override { return m_playing != 0; }
};
