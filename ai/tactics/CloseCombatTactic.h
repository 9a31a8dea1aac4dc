#pragma once
// The tactic of a soldier whose enemy has come within a few metres: he walks to the
// enemy's melee rig, which he takes for himself and places on the path network in
// front of the enemy, and strikes him with his weapon from there; the player standing
// a little farther off is shot at instead. It declines for an enemy out of reach (5 m
// on the ground, or more than a metre above or below him), one that cannot be struck,
// whose melee rig another attacker holds or who stands off the path network, and for
// a soldier in cover that still protects him. One instance, made on first use and
// never freed; a soldier's close combat lives in his rig controller, his queue, his
// melee controller's strike count and the tactic's timer. Main thread only.

#include <cstdint>

#include "ai/tactics/CombatTactic.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

class CloseCombatTactic : public CombatTactic {
 public:
  static constexpr const char* kName = "Tactic:CloseCombat";
  static constexpr uint32_t kRegistryKey = NameCrc("CloseCombatTactic");
  // The tactic's timers: one, the seconds since the last strike.
  static constexpr int32_t kTimerTacticId = 2;
  static constexpr unsigned int kTimerCount = 1;
  static constexpr unsigned int kSinceStrikeTimer = 0;

  // Distances on the ground plane, squared as they are compared.
  static constexpr float kEngagementSquared = 25.0f;     // close combat applies inside 5
  static constexpr float kHeightTolerance = 1.0f;        // the enemy's ground within this above or below
  static constexpr float kPlayerStrikeSquared = 4.0f;    // the player is struck within 2, shot beyond
  static constexpr float kOtherStrikeSquared = 25.0f;    // anybody else is struck within 5
  static constexpr float kSnapToleranceSquared = 0.04f;  // the enemy's ground on the network within 0.2
  static constexpr float kMinimumApproachSquared = 0.04f;  // no approach from nearer than 0.2
  static constexpr float kBackOffDistance = 1.7f;         // inside it, network 1.7 from the enemy toward him
  static constexpr float kBackOffSnapSquared = 0.01f;     // within 0.1 of that point
  static constexpr float kRigOnTargetSquared = 0.09f;     // the melee rig in place within 0.3
  static constexpr float kOwnRigNearSquared = 1.0f;       // the enemy's melee rig within 1 of him
  static constexpr float kFacingTolerance = kestrel::core::kPi / 6.0f;  // a larger turn comes first
  static constexpr float kFacingRangeSquared = 9.0f;      // the melee rig faces him within 3
  // The approach walk's clip distance and longest path.
  static constexpr float kApproachClipDistance = 2.0f;
  static constexpr float kApproachMaxLength = 6.5f;
  // The type of the melee rigs.
  static constexpr uint32_t kMeleeRigType = NameCrc("Melee");

  static CloseCombatTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  // A soldier already fighting close is not pulled to another near threat.
  bool LetsNearThreatsInterrupt() const override { return false; }
  // Strikes the target from its melee rig, walks there, leaves a rig in the way, or,
  // against a player out of strike range, fires; true when actions were queued.
  bool HasMeleeAttacked(SoldierAI* soldier, const TargetableObject* target) const;
  // Whether the target's visual aim location lies more than 30 degrees off the
  // soldier's front; false without a target.
  static bool NeedsToTurn(SoldierAI* soldier, const TargetableObject* target);

 private:
  CloseCombatTactic() : CombatTactic(kName) {}
  // Out of strike range: leaves a melee rig, or fires from the fixed-fire rig.
  bool LeaveMeleeRigOrFire(SoldierAI* soldier, const TargetableObject* target, const CVector3& ground) const;
  // In strike range while he does not hold the target's melee rig on the target, or
  // must turn first: takes the rig, places it before the target and walks there
  // (leaving the rig he holds first); false when the approach is refused.
  static bool Approach(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* meleeRig, const CVector3& ground,
                       const CVector3& snapped);
};
