/*
 * Keeps a bounded list of danger spots and ends their lives. Update ages them and drops those
 * whose life time is used up; Reset drops them all. Both unlist a spot before destroying it, so
 * that no pointer to it stays behind. InitClass sets the capacity Register checks.
 */
#include "objects/HotSpotManager.h"

#include "core/Print.h"
#include "objects/HotSpotPoint.h"

namespace {

constinit HotSpotManager g_hotSpotManager;

}  // namespace

HotSpotManager* HotSpotManager::Instance() { return &g_hotSpotManager; }

void HotSpotManager::InitClass() { m_capacity = kCapacity; }

bool HotSpotManager::Register(HotSpotPoint& point) {
  if (m_count >= m_capacity) {
    PRINT_string(PRINT_CHANNEL_ALERT, "HotSpotManager: %d danger spots are registered; one more is refused\n", m_count);
    return false;
  }
  m_points[m_count++] = &point;
  point.m_registered = true;
  return true;
}

void HotSpotManager::UnRegister(HotSpotPoint* point) {
  for (int i = 0; i < m_count; ++i) {
    if (m_points[i] != point) continue;
    // Closing the gap keeps the remaining spots in their order of registration.
    for (int j = i + 1; j < m_count; ++j) m_points[j - 1] = m_points[j];
    m_points[--m_count] = nullptr;
    point->m_registered = false;
    return;
  }
}

void HotSpotManager::Update(float dt) {
  int i = 0;
  while (i < m_count) {
    HotSpotPoint* point = m_points[i];
    point->Update(dt);
    if (point->GetLifeTime() > 0.0f) {
      ++i;
      continue;
    }
    // The later spots move down into this place: the index stays.
    UnRegister(point);
    point->Destroy();
  }
}

void HotSpotManager::Reset() {
  while (m_count > 0) {
    // Taking the last spot first leaves UnRegister nothing to move down.
    HotSpotPoint* point = m_points[m_count - 1];
    UnRegister(point);
    point->Destroy();
  }
}
