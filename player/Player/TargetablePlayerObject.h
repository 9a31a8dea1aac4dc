#pragma once
// The player as a target: seen at the eye of the view, shot at half-way between his
// chest and his eye (ahead of him when he runs and the shooter has held him long
// enough), standing where the player stands, always on the Allied side. Close by
// (within 5.25 m) he is as attractive as a target gets. Listed from its construction
// and again when the player resets. Main thread only.

#include "ai/agent/TargetableObject.h"
#include "game/PlayerWeaponIds.h"

class Player;

class TargetablePlayerObject : public TargetableObject {
 public:
  // Closer than this the player scores the full 100.
  static constexpr float kPointBlankRange = 5.25f;
  // The player's weapons that a tank's crew rates higher.
  static constexpr uint32_t kAntiTankWeapons[3] = {PlayerWeaponId::kAntiTank[0], PlayerWeaponId::kAntiTank[1], 0xE8BA2C32};
  // A running player is led by this many metres at his stance's top speed.
  static constexpr float kLeadDistance = 1.5f;

  TargetablePlayerObject() : TargetableObject(true) {}

  void SetOwner(Player& owner) { m_owner = &owner; }
  Player* GetOwner() const { return m_owner; }

  // The eye: the player's camera, else the standing eye height above the player; the
  // origin before the target has an owner.
  CVector3 GetVisualAimLocation(const SoldierAI* observer) const override;
  CVector3 GetWeaponAimLocation(const SoldierAI* shooter) const override;
  void GetGroundLocation(CVector3& out) const override;
  ETeam GetTargetTeam() const override { return kAllied; }
  float GetHealth() const override;
  // A melee damage event at the player, struck along the line from the attacker.
  void HandleMeleeHit(SoldierAI* attacker, float amount) override;
  float EvaluateScore(const TargetableObject* observer) const override;
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override;
  TargetingSystem* GetTargetingSystem() const override;
  int32_t GetAILOD() const override { return 0; }
  propertydata::FlexPropList GetGroupList() const override;
  AI::RuntimeRig::RigController* GetRigController() const override;
  bool IsInRig() const override;
  // A moving player is led once the shooter has held him as its target for its lead
  // time (at once when he is not its target).
  bool ShouldLeadTarget(const SoldierAI* shooter) const override;
  // Along his velocity, 1.5 m at his stance's top speed.
  CVector3 GetAimLeadOffset() const override;

 private:
  Player* m_owner = nullptr;
};
