#pragma once
// A look for the agent's enemy, queued after a peek or between aims: in one run it
// drops an enemy who has stayed out of sight for more than 5 s from the agent's
// targeting, and, when asked to stop once the enemy is in sight, cuts the rest of the
// queue so that the agent weighs its tactics again. Always finished after one run.
// Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"
#include "ai/agent/TargetableObject.h"
#include "scene/ISubject.h"

class CheckVisibilityTargetAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("CVTA");
  // Seconds out of sight after which the enemy is forgotten.
  static constexpr float kForgetAfterSeconds = 5.0f;

  // The target is held weakly: an enemy destroyed before the look leaves nothing to do.
  CheckVisibilityTargetAction(const TargetableObject* target, bool stopWhenVisible)
      : m_stopWhenVisible(stopWhenVisible) {
    // Observing changes nothing of the target; the reference is read-only.
    m_target.Set(const_cast<TargetableObject*>(target));
  }
  ~CheckVisibilityTargetAction() override = default;
  uint32_t GetType() const override { return kType; }
  bool Run(float dt, SoldierAI* agent) override;
  const TargetableObject* GetTarget() const { return m_target.Get(); }
  bool GetStopWhenVisible() const { return m_stopWhenVisible; }

 private:
  WeakPtr<TargetableObject, SUBJECT_EVENT_DESTROYED> m_target;
  bool m_stopWhenVisible;
};
