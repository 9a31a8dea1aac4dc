#pragma once
// A vehicle crew's targeting system: candidates are tested without a view cone and
// scored as tanks see them (weapons that threaten tanks raise a target's score), the
// current target earns no bonus, every sight line is the plain one, and a target that
// no selection sees is let go at once. The crew looks from its vehicle's own target
// view, and its sight lines pass through the vehicle's body. Main thread only.

#include "ai/agent/TargetingSystem.h"

class TankTargetingSystem : public TargetingSystem {
 public:
  // The vehicle whose body sight lines pass through (null: none).
  void SetVehicleBody(const SceneNode* body) { m_vehicleBody = body; }
  // Enemy, alive, of a matching group and in range; the crew sees all round.
  bool TestTarget(const TargetableObject* candidate, bool useViewCone) const override;

 protected:
  void ComputeBestTargetPrivate() override;
  const SceneNode* GetAgentGameObject() const override;

 private:
  const SceneNode* m_vehicleBody = nullptr;
};
