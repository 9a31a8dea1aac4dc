#pragma once
// The tactic that walks a soldier to the place his squad's behaviour gives him (his
// micro objective) when he is not already standing on it. It usually sits low in a
// tactics list, so that it runs when no fighting tactic takes the soldier. He walks
// into his fixed-fire rig, placed at the place on the ground and facing the squad's
// threat direction, along the path the path finder gives, cut at the squad's clip
// distance; the tactic runs again when the walk is over and declines once he has
// arrived. One instance, made on first use and never freed; it keeps no per-soldier
// state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

class TacticPathFinder : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:TacticPathFinder";
  static constexpr uint32_t kRegistryKey = NameCrc("TacticPathFinder");
  // The tactic's timers: none, under its own id.
  static constexpr int32_t kTimerTacticId = 6;
  static constexpr unsigned int kTimerCount = 0;
  // A soldier (or his fixed-fire rig) this near his place (squared) stands on it.
  static constexpr float kArrivedSquared = 0.0025f;
  // A next place this near the current one (squared) is the same place.
  static constexpr float kSamePlaceSquared = 0.0000001f;

  static TacticPathFinder* GetInstance();

  // Declines when the soldier stands on his place (no next place elsewhere posted) or
  // his fixed-fire rig does, when he is in no squad or hangs from his parachute, or
  // when no walk could be queued.
  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  // Places the fixed-fire rig at the place and walks the soldier into it; false when
  // no walk was queued.
  static bool MoveToMicroObjective(SoldierAI* soldier);
  // Whether the soldier counts as arrived at his squad place (outside a squad he has
  // nowhere to go).
  static bool HasArrived(SoldierAI* soldier);

 private:
  TacticPathFinder() : ITactic(kName) {}
};
