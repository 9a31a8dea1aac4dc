/*
 * Reports the player to the targeting systems of the other listed targets at each update, so that
 * they can react to him coming close, and picks no target for him.
 */
#include "player/Player/TargetingSystemPlayer.h"

void TargetingSystemPlayer::Init(TargetableObject::ETeam team, TargetableObject* owner) {
  TargetingSystem::Init(team, kPlayerRange, owner, nullptr);
}

void TargetingSystemPlayer::Update(float seconds) {
  TargetingSystem::Update(seconds);
  if (m_pOwnerTarget == nullptr) return;
  // A reacting agent never unlists a target, so the walk sees every entry once.
  for (int i = 0; i < TargetableObject::GetTargetCount(); ++i) {
    TargetableObject* target = TargetableObject::GetTarget(i);
    TargetingSystem* theirs = target != nullptr ? target->GetTargetingSystem() : nullptr;
    // Skipping its own system keeps the player from being reported to himself.
    if (theirs != nullptr && theirs != this) theirs->EvaluatePotentialInterrupt(m_pOwnerTarget, AI::kCloseEnemy);
  }
}

CVector3 TargetingSystemPlayer::GetVisionPoint() const {
  return m_pOwnerTarget != nullptr ? m_pOwnerTarget->GetVisualAimLocation(nullptr) : CVector3(0.0f, 0.0f, 0.0f);
}

bool TargetingSystemPlayer::TestTarget(const TargetableObject* candidate, bool) const {
  if (candidate == nullptr || m_pOwnerTarget == nullptr) return false;
  if (static_cast<uint8_t>(candidate->GetTargetTeam()) == static_cast<uint8_t>(m_team)) return false;
  CVector3 mine;
  CVector3 theirs;
  m_pOwnerTarget->GetGroundLocation(mine);
  candidate->GetGroundLocation(theirs);
  // Compares squares, which spares the root: 3.4 m gives 11.56 against 12.25 and passes, and
  // exactly 3.5 m passes too. The view cone argument is ignored.
  return (theirs - mine).LengthSquared() <= kPlayerRange * kPlayerRange;
}
