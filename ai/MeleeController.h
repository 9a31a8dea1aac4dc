#pragma once
// Where a soldier's melee blow lands, at the moment his swing reaches its impact (the
// melee sequence's weapon action): his current target is struck when it stands in
// front of his chest, on the ground plane no further from him than his rig's reach
// plus half a unit, and less than a unit above or below the rig. The player takes the
// melee damage of the soldier's gun; any other target takes more than its health and
// dies. The controller keeps no state. Main thread only.

class SoldierAI;

namespace AI {

class MeleeController {
 public:
  // The chest must face the target: the cosine between the chest's forward axis and
  // the way to the target is above this.
  static constexpr float kFacingCosine = 0.25f;
  // How far past the rig's reach (on the ground plane) the blow carries.
  static constexpr float kReachBeyondRig = 0.5f;
  // The most the target's ground may lie above or below the rig.
  static constexpr float kHeightTolerance = 1.0f;
  // A target other than the player takes this more than its health.
  static constexpr float kBeyondHealth = 5.0f;

  virtual ~MeleeController() = default;
  // Strikes the soldier's current target when the blow reaches it; nothing without a
  // target. A soldier in no rig measures reach and height from where he stands.
  void DoMeleeImpact(SoldierAI* soldier);
};

}  // namespace AI
