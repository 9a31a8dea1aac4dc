#pragma once
// The watch a patrolling soldier keeps while he walks his route: linked to the walk
// (ai/tactics/TacticPatrol.h), it ends the walk as soon as his targeting holds an enemy in
// sight, so that his tactics are weighed again and a fighting tactic can take him.
// An enemy already in sight when the walk set off does not end it (no tactic of his
// took him for that one), so a soldier whose list cannot fight walks on. An agent no
// tactic has taken chooses his enemy every step (SoldierAI::Update), so a walking
// patroller's targeting is current when this runs. Main thread only.

#include <cstdint>

#include "ai/agent/AIActionList.h"

class TargetableObject;

class PatrolLookoutAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("PLOA");

  PatrolLookoutAction() { SetCompletesParent(true); }
  uint32_t GetType() const override { return kType; }
  // True while no new enemy is in sight; the step he sees one, false (the walk ends).
  bool Run(float dt, SoldierAI* agent) override;

 private:
  // The enemy in sight at the first step (compared, never followed); null for none.
  const TargetableObject* m_seenAtStart = nullptr;
};
