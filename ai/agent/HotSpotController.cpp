/*
 * Searches the manager's spots for the nearest one that reaches a position, and remembers the
 * outcome for later queries.
 */
#include "ai/agent/HotSpotController.h"

#include "objects/HotSpotManager.h"

HotSpotPoint* HotSpotController::ComputeBestHotSpot(const CVector3& position, uint32_t type, float margin) {
  const HotSpotManager& manager = *HotSpotManager::Instance();
  HotSpotPoint* best = nullptr;
  float bestSquared = kFarthestSquared;
  for (int i = 0; i < manager.GetCount(); ++i) {
    HotSpotPoint* point = manager.GetPoint(i);
    if (type != 0 && point->GetType() != type) continue;
    const float squared = position.DistanceSquared(point->GetPosition());
    // A radius of 5 with a margin of 2 covers a position 6.9 away, but not one exactly 7 away.
    const float radius = point->GetRadius() + margin;
    // Strictly nearer: on a tie the earlier spot stays.
    if (squared < radius * radius && squared < bestSquared) {
      best = point;
      bestSquared = squared;
    }
  }
  // A search without a match clears the remembered spot too.
  m_lastComputed.Set(best);
  return best;
}
