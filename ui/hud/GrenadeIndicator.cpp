#include "ui/hud/GrenadeIndicator.h"

namespace hud {

bool GrenadeIndicator::GrenadeInList(const CThrownBullet* grenade) const {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].grenade == grenade) return true;
  }
  return false;
}

void GrenadeIndicator::AddGrenadeIndicator(const CThrownBullet* grenade, const CVector3& position,
                                           const Player* player) {
  if (grenade == nullptr || GrenadeInList(grenade) || m_count >= kMaxGrenades) return;
  m_entries[m_count++] = Entry{grenade, position, player};
}

void GrenadeIndicator::RemoveGrenadeIndicator(const CThrownBullet* grenade) {
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].grenade != grenade) continue;
    for (int j = i; j + 1 < m_count; ++j) m_entries[j] = m_entries[j + 1];
    --m_count;
    return;
  }
}

}  // namespace hud
