#include "objects/HotSpotPoint.h"

#include "core/GameTicks.h"

HotSpotPoint* HotSpotList::s_first = nullptr;

void HotSpotPoint::Init(const CVector3& position, float radius, uint32_t kind, float seconds, SceneNode* owner,
                        uint32_t value, bool onPathNetwork) {
  m_position = position;
  m_radius = radius;
  m_kind = kind;
  m_timeLeft = seconds;
  m_owner = owner;
  m_value = value;
  m_onPathNetwork = onPathNetwork;
  if (!m_registered) HotSpotList::Register(*this);
}

void HotSpotPoint::Destroy() {
  if (m_registered) HotSpotList::Unregister(*this);
  delete this;
}

void HotSpotList::Register(HotSpotPoint& spot) {
  spot.m_next = s_first;
  s_first = &spot;
  spot.m_registered = true;
}

void HotSpotList::Unregister(HotSpotPoint& spot) {
  for (HotSpotPoint** link = &s_first; *link != nullptr; link = &(*link)->m_next) {
    if (*link != &spot) continue;
    *link = spot.m_next;
    break;
  }
  spot.m_next = nullptr;
  spot.m_registered = false;
}

void HotSpotList::Update(float dt) {
  HotSpotPoint* spot = s_first;
  while (spot != nullptr) {
    HotSpotPoint* next = spot->m_next;
    spot->m_timeLeft -= dt * kSecondsPerTick;
    if (spot->m_timeLeft <= 0.0f) spot->Destroy();
    spot = next;
  }
}

void HotSpotList::Clear() {
  while (s_first != nullptr) s_first->Destroy();
}

int HotSpotList::GetCount() {
  int count = 0;
  for (const HotSpotPoint* spot = s_first; spot != nullptr; spot = spot->m_next) ++count;
  return count;
}
