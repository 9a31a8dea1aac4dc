#pragma once
// The player's rig controller (ai/rigs/RigController.h). It owns a rig that follows the
// player and, whenever the player has moved far enough, locks every cover rig that
// overlaps it, so that soldiers do not take cover where the player stands; and the
// player's melee rig. Main thread only.

#include <cstdint>

#include "ai/rigs/RigController.h"

class SceneNode;

namespace AI::RuntimeRig {

class RigControllerPlayer : public RigController {
 public:
  static constexpr uint32_t kPlayerDefinition = 0x9D3C9D6C;
  // The player rig follows once the player is this far from it (squared, ground plane).
  static constexpr float kFollowDistanceSquared = 0.5f;

  RigControllerPlayer() = default;
  ~RigControllerPlayer() override;

  void Init() { m_playerRig = nullptr; }
  IRigInstance* GetMeleeRig() const override { return m_melee; }
  void CreateSpecialRigs() override;
  void DestroySpecialRigs() override;
  void SpecialRigDestroyed(IRigInstance* rig) override;
  // Makes the special rigs and makes the player rig, placed at the node and locked,
  // current.
  void Start(const SceneNode& node);
  // Each player update: while the player rig is current and the node has moved far
  // enough from it, the rig follows the node and locks the cover it overlaps afresh.
  void Update(const SceneNode& node);
  // Unlocks the current rig with its chain; it stays current.
  void Reset();
  // The player rig, placed at the node and locked, becomes current again.
  void RestoreSpecialPlayerRig(const SceneNode& node);

  IRigInstance* GetPlayerRig() const { return m_playerRig; }

 private:
  // Places the player rig at the node and locks it unless someone holds it.
  void PlacePlayerRig(const SceneNode& node);

  IRigInstance* m_playerRig = nullptr;
  IRigInstance* m_melee = nullptr;
};

}  // namespace AI::RuntimeRig
