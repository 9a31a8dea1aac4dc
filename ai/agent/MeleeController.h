#pragma once
// Where a soldier's melee blow lands, at the moment his swing reaches its impact (the
// melee sequence's weapon action): his current target is struck when it stands in
// front of his chest, on the ground plane no further from him than his rig's reach
// plus half a unit, and less than a unit above or below the rig. The player takes the
// melee damage of the soldier's gun; any other target takes more than its health and
// dies. The blow itself reads no state; the controller keeps, for the close-combat
// tactic, the strikes queued since his close combat began and whether a blow landed.
// Main thread only.

#include <cstdint>

class SoldierAI;
class TargetableObject;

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

  // Whether the target is the local player's (the scene's first avatar's).
  static bool IsLocalPlayersTarget(const TargetableObject* target);

  // The strikes the close-combat tactic queued, and whether a blow has landed, since
  // it last cleared them.
  int32_t GetStrikeCount() const { return m_strikeCount; }
  bool HasImpacted() const { return m_impacted; }
  void AddStrike() { ++m_strikeCount; }
  void ClearStrikes() {
    m_strikeCount = 0;
    m_impacted = false;
  }

 private:
  int32_t m_strikeCount = 0;
  bool m_impacted = false;
};

}  // namespace AI
