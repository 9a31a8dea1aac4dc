#pragma once
// A free-standing point that a targeting system holds as an imaginary enemy: seen at
// its visual point, shot at and standing at its ground point, on its team, always
// healthy and always attractive. Never listed among the level's targets; it has no
// agent and takes no blows. Main thread only.

#include "ai/agent/TargetableObject.h"

class TargetableFakeObject : public TargetableObject {
 public:
  TargetableFakeObject() : TargetableObject(false) {}
  void Init(const CVector3& visualAim, const CVector3& ground, ETeam team) {
    m_visualAim = visualAim;
    m_ground = ground;
    m_team = team;
  }

  CVector3 GetVisualAimLocation(const SoldierAI*) const override { return m_visualAim; }
  CVector3 GetWeaponAimLocation(const SoldierAI*) const override { return m_ground; }
  void GetGroundLocation(CVector3& out) const override { out = m_ground; }
  ETeam GetTargetTeam() const override { return m_team; }
  float GetHealth() const override { return kHealth; }
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject*) const override { return kScore; }
  float EvaluateScoreVersusTanks(const TargetableObject*) const override { return kScore; }
  int32_t GetAILOD() const override { return 0; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }
  bool IsFake() const override { return true; }

 private:
  static constexpr float kHealth = 100.0f;
  static constexpr float kScore = 100.0f;

  CVector3 m_visualAim{0.0f, 0.0f, 0.0f};
  CVector3 m_ground{0.0f, 0.0f, 0.0f};
  ETeam m_team = kNoTeam;
};
