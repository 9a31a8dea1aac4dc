#pragma once
// Scripted tactics that send a soldier to a placed in-context scene ahead of him, on
// his way to his squad place, and play it there: once he holds the scene's rig he
// plays its action and its exit, which gives the rig back. The plain tactic takes the
// scene most nearly straight ahead (more than 0.45 along the way); the distance-based
// variant (ai/tactics/DistanceBasedLocomotionICSTactic.h) the nearest scene not behind him.
// Stateless. Main thread only.

#include <cstdint>

#include "ai/agent/ITactic.h"
#include "core/NameCrc.h"

namespace AI::RuntimeRig {
class IRigInstance;
}

namespace AI::Creative {

class LocomotionICSTactic : public ITactic {
 public:
  static constexpr const char* kName = "Tactic:LocomotionICSTactic";
  static constexpr uint32_t kRegistryKey = NameCrc("LocomotionICSTactic");
  // Scenes are looked for within this of the soldier.
  static constexpr float kSearchRadius = 10.0f;
  // A scene must lie more than this along the way (the dot product of the unit
  // directions) to be taken by the plain tactic.
  static constexpr float kAheadThreshold = 0.45f;

  // Made on first use, never freed.
  static LocomotionICSTactic* GetInstance();

  bool Eval(SoldierAI* soldier) override;
  bool IsInterruptible(SoldierAI*) override { return true; }
  virtual bool IsDistanceBased() const { return false; }

  // The rig of the type, within 10 of the soldier, free, of a point that admits his
  // groups and not behind him on his way to his squad place: with `nearest` the
  // nearest such rig, else the one most nearly ahead beyond the threshold. False
  // when none is (or he is in no squad).
  static bool SelectRigAhead(SoldierAI* soldier, uint32_t rigType, float threshold, bool nearest,
                             AI::RuntimeRig::IRigInstance** rig);
  // Walks the soldier into the rig at his desired speed, cut at the squad's clip
  // distance (squad property 2); false when no walk was queued.
  static bool WalkToRig(SoldierAI* soldier, AI::RuntimeRig::IRigInstance* rig);

 protected:
  explicit LocomotionICSTactic(const char* name) : ITactic(name) {}
};

}  // namespace AI::Creative
