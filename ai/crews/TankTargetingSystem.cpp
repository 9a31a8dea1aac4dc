/*
 * Adapts the base targeting to a vehicle's crew, ignoring the caller's view-cone flag when testing
 * candidates.
 */
#include "ai/crews/TankTargetingSystem.h"

#include "scene/CollisionGroups.h"

bool TankTargetingSystem::TestTarget(const TargetableObject* candidate, bool) const {
  return TargetingSystem::TestTarget(candidate, false);
}

// The interrupt threat is left as it stands.
void TankTargetingSystem::ComputeBestTargetPrivate() {
  StartSelection();
  float best = 0.0f;
  TargetableObject* winner = FindBestVisible(true, 0.0f, CLSN_RAY_SIGHT, best);
  HoldWinner(winner, best);
  // The score starts at 0, so a 0 here means no visible candidate scored and the old target goes.
  if (best == 0.0f) DropCurrentTarget();
}

const SceneNode* TankTargetingSystem::GetAgentGameObject() const {
  return m_vehicleBody != nullptr ? m_vehicleBody : TargetingSystem::GetAgentGameObject();
}
