#pragma once
// The tactic that holds a soldier at his squad place (his micro objective) and fights
// from there in the open, through the fixed-fire rig the soldier carries: he walks to
// the place when he stands away from it, then reloads, turns to the enemy, throws,
// waits for a good shot and fires, and otherwise stands (or crouches) idle at a
// fixed-fire rig where he stands. The plain tactic and one shared variant exist; each
// request for the variant adds its flags to it (bit 0: no grenades, bit 1: only an
// enemy seen within the last 4 seconds) and nothing clears them, so every list that
// names a variant key gets the same instance with every flag asked for. Main thread
// only.

#include <cstdint>

#include "ai/tactics/CombatTactic.h"
#include "core/NameCrc.h"

class FixedFireTactic : public CombatTactic {
 public:
  static constexpr const char* kName = "Tactic:FixedFireTactic";
  // Registry keys: the plain tactic, the variant asked with bit 0 and with bit 1.
  static constexpr uint32_t kRegistryKey = NameCrc("FixedFireTactic");
  static constexpr uint32_t kNoGrenadesKey = 0xBCB92452;
  static constexpr uint32_t kRecentTargetKey = 0xBFB5589B;
  static constexpr int kNoGrenadesBit = 1;
  static constexpr int kRecentTargetBit = 2;
  // The tactic's timers (one, read by no step: taking them zeroes those of the tactic
  // before).
  static constexpr int32_t kTimerTacticId = 4;
  static constexpr unsigned int kTimerCount = 1;
  // With the recent-target flag, the enemy must have been seen within this (seconds).
  static constexpr float kRecentTargetSeconds = 4.0f;
  // Seconds of the aiming pause a soldier holds while he has no good shot.
  static constexpr float kAimPauseMin = 0.25f;
  static constexpr float kAimPauseMax = 0.45f;
  // At low resolution, the chance of a crouched burst from a squad place that asks for
  // it (squad property 4).
  static constexpr float kLowResolutionFireChance = 0.3f;

  // The plain tactic, made on first use and never freed.
  static FixedFireTactic* GetInstance();
  // The shared variant, its flags joined by the bits of `variant`.
  static FixedFireTactic* GetVariantInstance(int variant);

  bool Eval(SoldierAI* soldier) override;
  bool EvalLowResolution(SoldierAI* soldier) override;
  // Places the soldier's fixed-fire rig at his micro objective, facing the enemy seen
  // last (else the squad's threat direction), on the ground, and walks him there;
  // false when he is in no squad or no walk was queued. The flag is not used.
  static bool MoveToMicroObjective(SoldierAI* soldier, bool);

 private:
  FixedFireTactic() : CombatTactic(kName) {}
  // Whether the soldier stands farther from his squad place than the squad's fine
  // threshold; false in no squad.
  static bool IsAwayFromMicroObjective(SoldierAI* soldier);
  // With the recent-target flag: whether the target was seen within 4 s.
  bool IsTargetRecentEnough(SoldierAI* soldier, const TargetableObject* target) const;
};
