#pragma once
// The tactic that takes a soldier out of a danger spot (objects/HotSpotPoint.h) that
// covers his squad place: inside the spot's radius he runs to a point half a metre
// beyond it; standing in the metre-wide ring just outside he crouches at his fixed-fire
// rig and waits for the danger to pass. A spot that does not cover his squad place is
// left to the squad's own movement; a soldier in no squad reacts to every spot.
// The tactic keeps no per-soldier state. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "ai/tactics/CombatTactic.h"
#include "core/CVector3.h"
#include "core/NameCrc.h"

class HotSpotTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:HotSpotTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("HotSpotTactic");
  // The crouched idle the soldier waits in outside the spot.
  static constexpr uint32_t kWaitPose = CombatTactic::kCrouchIdle;
  // Metres beyond the radius within which the soldier waits rather than runs.
  static constexpr float kWaitRing = 1.0f;
  // How far beyond the radius the soldier runs.
  static constexpr float kFleeBeyondRadius = 0.5f;
  // A soldier this near the centre (squared, ground plane) has no way out to prefer:
  // his goal is the centre itself.
  static constexpr float kOnTheCentreSquared = 0.05f;

  // The one tactic, made on first use and never freed.
  static HotSpotTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }

  // The point the soldier runs to from a danger centred at c: fleeDistance from c in
  // the direction from c to him, moved to the nearest place the path network reaches
  // within twice that distance; c itself when he stands on it.
  static CVector3 GetSafePosition(SoldierAI* soldier, const CVector3& c, float fleeDistance);
  // The clip distance of a soldier's walks: his squad's (squad property 2), the
  // stand-alone value outside a squad.
  static float ClipDistance(const SoldierAI* soldier);

 private:
  HotSpotTactic() : ITactic(kName) {}
};
