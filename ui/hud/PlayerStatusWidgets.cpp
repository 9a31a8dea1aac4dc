#include "ui/hud/PlayerStatusWidgets.h"

#include <algorithm>

namespace hud {

void HitIndicator::NotifyHitIndicator(int index) {
  if (index >= 0 && index <= 7) m_lastHit = index;
}

void StanceIndicator::CreateSprites(uint32_t standing, uint32_t crouching, uint32_t prone) {
  m_sprites[0] = standing;
  m_sprites[1] = crouching;
  m_sprites[2] = prone;
}

void ClassIndicator::CreateSprites(const uint32_t (&sprites)[5]) { std::copy(std::begin(sprites), std::end(sprites), m_sprites); }

}  // namespace hud
