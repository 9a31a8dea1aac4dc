#pragma once
// A vehicle crew's targeting system: candidates are tested without a view cone and
// scored as tanks see them (weapons that threaten tanks raise a target's score), the
// current target earns no bonus, every sight line is the plain one, and a target that
// no selection sees is let go at once. Main thread only.

#include "ai/TargetingSystem.h"

class TankTargetingSystem : public TargetingSystem {
 public:
  // Enemy, alive, of a matching group and in range; the crew sees all round.
  bool TestTarget(const TargetableObject* candidate, bool useViewCone) const override;

 protected:
  void ComputeBestTargetPrivate() override;
};
