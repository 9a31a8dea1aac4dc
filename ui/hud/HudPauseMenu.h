#pragma once
// The HUD pause menu the layout builds in the pause layer: the ids of its four item
// texts and of its alert anchor. Moving through it and its confirmation box are the
// widget's own work. Main thread.

#include <cstdint>

#include "ui/hud/HudObject.h"

namespace hud {

class HudPauseMenu : public HudObject {
 public:
  explicit HudPauseMenu(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  void Init(const uint32_t (&items)[4], uint32_t alertAnchor) {
    for (int index = 0; index < 4; ++index) m_items[index] = items[index];
    m_alertAnchor = alertAnchor;
  }

  uint32_t m_items[4] = {};
  uint32_t m_alertAnchor = 0;
};

}  // namespace hud
