#pragma once
// The local player's targeting system. It never chooses a target and is never
// interrupted: every frame it tells each listed target's targeting system that an
// enemy is close (the player, a threat of kind AI::kCloseEnemy); the rules of that
// kind decide who reacts (enemies within 3.5 m). Main thread only.

#include "ai/agent/TargetingSystem.h"

class TargetingSystemPlayer : public TargetingSystem {
 public:
  // Within this range (metres) the player is a candidate at all.
  static constexpr float kPlayerRange = 3.5f;

  // Reset, then no agent, the player's team, his own target as owner.
  void Init(TargetableObject::ETeam team, TargetableObject* owner);
  // Puts the player to every listed target's targeting system as a close enemy.
  void Update(float seconds);
  // The player's eye: where his own target is seen.
  CVector3 GetVisionPoint() const;

  bool EvaluatePotentialInterrupt(TargetableObject*, AI::ThreatType) override { return false; }
  // An enemy within the player's range.
  bool TestTarget(const TargetableObject* candidate, bool useViewCone) const override;
};
