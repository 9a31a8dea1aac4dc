#pragma once
// The action a placed animation trigger queues for a soldier: at the soldier's
// fixed-fire rig, it queues up to three steps of an animation package behind itself
// (enter, action and exit), the action step optionally held for a set time, and is
// done after its one run. A soldier without a fixed-fire rig plays nothing. Main
// thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/rigs/RigAnimationSteps.h"

class PlayAnimation : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("PAAA");
  // The package's enter step; its action and exit steps are the in-context scenes'
  // (ai/rigs/RigAnimationSteps.h).
  static constexpr uint32_t kEnterStep = AI::RuntimeRig::AnimationStep::kEnter;

  // The hold of the action step in seconds (0 or less: the animation's own length).
  PlayAnimation(float holdSeconds, bool enterStep, bool actionStep, bool exitStep, uint32_t animPackage)
      : m_holdSeconds(holdSeconds),
        m_enterStep(enterStep ? 1 : 0),
        m_actionStep(actionStep ? 1 : 0),
        m_exitStep(exitStep ? 1 : 0),
        m_animPackage(animPackage) {}

  uint32_t GetType() const override { return kType; }
  uint32_t GetAnimPackage() const override { return m_animPackage; }
  bool Run(float dt, SoldierAI* agent) override;

 private:
  float m_holdSeconds = 0.0f;
  uint8_t m_enterStep = 0;
  uint8_t m_actionStep = 0;
  uint8_t m_exitStep = 0;
  uint32_t m_animPackage = 0;
};
