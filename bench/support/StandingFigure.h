#pragma once
// What the targeting benchmarks fill their square with: listed targets standing where
// they are put, at places drawn from a fixed sequence (no random state is touched).

#include <cstdint>

#include "ai/agent/TargetableObject.h"
#include "ai/agent/TargetingSystem.h"
#include "core/CVector3.h"

namespace benchsupport {

// A listed target standing where it is put, seen 1.5 m above it and aimed at 1.2 m
// above it; an Axis figure carries a targeting system of its own.
class StandingFigure : public TargetableObject {
 public:
  StandingFigure(const CVector3& at, ETeam team) : TargetableObject(true), m_at(at), m_team(team) {}
  void MoveTo(const CVector3& at) { m_at = at; }
  const CVector3& At() const { return m_at; }
  TargetingSystem& Targeting() { return m_targeting; }

  CVector3 GetVisualAimLocation(const SoldierAI*) const override { return m_at + CVector3(0.0f, 0.0f, 1.5f); }
  CVector3 GetWeaponAimLocation(const SoldierAI*) const override { return m_at + CVector3(0.0f, 0.0f, 1.2f); }
  void GetGroundLocation(CVector3& out) const override { out = m_at; }
  ETeam GetTargetTeam() const override { return m_team; }
  float GetHealth() const override { return 100.0f; }
  void HandleMeleeHit(SoldierAI*, float) override {}
  float EvaluateScore(const TargetableObject* observer) const override {
    return observer != nullptr ? ScoreAtDistance(GetDistance(*observer)) : 0.0f;
  }
  float EvaluateScoreVersusTanks(const TargetableObject* observer) const override { return EvaluateScore(observer); }
  TargetingSystem* GetTargetingSystem() const override {
    return m_team == kAxis ? const_cast<TargetingSystem*>(&m_targeting) : nullptr;
  }
  int32_t GetAILOD() const override { return 0; }
  AI::RuntimeRig::RigController* GetRigController() const override { return nullptr; }

 private:
  CVector3 m_at;
  ETeam m_team;
  TargetingSystem m_targeting;
};

// The i-th place of a fixed sequence over a square of the given side, varied by salt.
inline CVector3 SquarePlace(int i, int salt, float side) {
  const uint32_t h = static_cast<uint32_t>(i * 2654435761u + static_cast<uint32_t>(salt) * 40503u);
  return CVector3(static_cast<float>(h % 1000u) * side / 1000.0f,
                  static_cast<float>((h / 1000u) % 1000u) * side / 1000.0f, 0.0f);
}

}  // namespace benchsupport
