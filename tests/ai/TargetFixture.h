#pragma once
// A listed target of the tests: it stands and is seen where it is put, on its team,
// with its health and its threat value for every kind, scoring 100 - distance like a
// soldier; with its own targeting system when asked. The fixture empties the level's
// target list before and after each test.

#include <gtest/gtest.h>

#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"

namespace target_test {

class Marker : public TargetableObject {
 public:
  Marker(const CVector3& at, ETeam team) : TargetableObject(true), m_at(at), m_team(team) {}

  void MoveTo(const CVector3& at) { m_at = at; }
  void SetHealth(float health) { m_health = health; }
  void SetThreat(float threat) { m_threat = threat; }
  // What the crews of tanks add to its score.
  void SetTankBonus(float bonus) { m_tankBonus = bonus; }
  // The marker's own targeting system, owned by it and measured from it.
  TargetingSystem& Targeting(float range = 50.0f) {
    m_hasTargeting = true;
    if (m_targeting.GetOwnerTarget() == nullptr) m_targeting.Init(m_team, range, this, nullptr);
    return m_targeting;
  }

  CVector3 GetVisualAimLocation(const SoldierAI*) const override { return m_at + CVector3(0.0f, 0.0f, 1.5f); }
  CVector3 GetWeaponAimLocation(const SoldierAI*) const override { return m_at; }
  void GetGroundLocation(CVector3& out) const override { out = m_at; }
  ETeam GetTargetTeam() const override { return m_team; }
  float GetHealth() const override { return m_health; }
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject* observer) const override {
    return observer != nullptr ? ScoreAtDistance(GetDistance(*observer)) : 0.0f;
  }
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override {
    return EvaluateScore(observer) + m_tankBonus;
  }
  float EvaluateThreat(AI::ThreatType) const override { return m_threat; }
  TargetingSystem* GetTargetingSystem() const override {
    return m_hasTargeting ? const_cast<TargetingSystem*>(&m_targeting) : nullptr;
  }
  int32_t GetAILOD() const override { return 0; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }

 private:
  CVector3 m_at;
  ETeam m_team;
  float m_health = 100.0f;
  float m_threat = 0.0f;
  float m_tankBonus = 0.0f;
  bool m_hasTargeting = false;
  TargetingSystem m_targeting;
};

class Targets : public ::testing::Test {
 protected:
  // Before the targets a fixture derived from this one holds are made.
  Targets() { TargetableObject::Reset(); }
  ~Targets() override { TargetableObject::Reset(); }
};

}  // namespace target_test
