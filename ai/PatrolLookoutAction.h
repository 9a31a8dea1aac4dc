#pragma once
// The watch a patrolling soldier keeps while he walks his route: linked to the walk
// (ai/TacticPatrol.h), it ends the walk as soon as his targeting holds an enemy in
// sight, so that his tactics are weighed again and a fighting tactic can take him.
// An agent no tactic has taken chooses his enemy every step (SoldierAI::Update), so a
// walking patroller's targeting is current when this runs. Main thread only.

#include <cstdint>

#include "ai/AIActionList.h"

class PatrolLookoutAction : public AIAction {
 public:
  static constexpr uint32_t kType = ActionTypeCode("PLOA");

  PatrolLookoutAction() { SetCompletesParent(true); }
  uint32_t GetType() const override { return kType; }
  // True while no enemy is in sight; the step it sees one, false (the walk ends).
  bool Run(float dt, SoldierAI* agent) override;
};
