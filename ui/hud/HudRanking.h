#pragma once
// The multiplayer score widgets the layout builds: a local player's rank (1 to 4) and
// the frag counter, each with its font, background sprite, position and alignment.
// They keep what the layout and the match give them; drawing is the widgets' own work.
// Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

namespace hud {

class HudScoreWidget : public HudObject {
 public:
  explicit HudScoreWidget(int crc) : HudObject(crc, kHudElement) {}
  void Update(float dt, IAvatarContext* avatar) override { HudObject::Update(dt, avatar); }
  void Draw() override { HudObject::Draw(); }
  // (font name's CRC, font size, background sprite's CRC, position, screen alignment).
  void Init(uint32_t fontType, int fontSize, uint32_t spriteId, const CVector3& position, uint32_t alignFlags);

  uint32_t m_fontType = 0;
  int m_fontSize = 16;
  uint32_t m_spriteId = 0;
  CVector3 m_textPosition{0.0f, 0.0f, 0.0f};
};

class HudRanking : public HudScoreWidget {
 public:
  using HudScoreWidget::HudScoreWidget;
  // The rank of the active display's player.
  static void SetRanking(int rank);
  int GetRank() const { return m_rank; }

 private:
  int m_rank = 0;
};

class HudFragCounter : public HudScoreWidget {
 public:
  using HudScoreWidget::HudScoreWidget;
};

}  // namespace hud
