#pragma once
// The multiplayer score widgets the layout builds: the frag counter (the score of the
// player, or of his side in a team game) and the player's rank in the match (1st to
// 4th, in his side's colour in a team game). Each makes its own text object in the
// layout's font, registered in the widget's manager and centred on the widget, and
// draws only in the modes that keep score. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "ui/hud/HudObject.h"

class HudManager;

namespace hud {

class HudScoreWidget : public HudObject {
 public:
  explicit HudScoreWidget(int crc) : HudObject(crc, kHudElement) {}
  // (font name's CRC, font size, background sprite's CRC, the text's position, screen
  // alignment, the manager the text goes to).
  void Init(uint32_t fontType, int fontSize, uint32_t spriteId, const CVector3& position, uint32_t alignFlags,
            HudManager& manager);
  FontObject* GetText() const { return m_text; }

  uint32_t m_fontType = 0;
  int m_fontSize = 16;
  uint32_t m_spriteId = 0;

 protected:
  // The multiplayer objective type of the level.
  static int32_t ObjectiveType();
  // The modes that keep a score: 1, 2, 6, 7, 8, 10, 11 and 13.
  static bool KeepsScore(int32_t objectiveType);
  // The text object's id and its link to the widget.
  virtual uint32_t TextId() const = 0;
  virtual uint32_t TextLink() const = 0;

  FontObject* m_text = nullptr;
};

class HudFragCounter : public HudScoreWidget {
 public:
  static constexpr uint32_t kTextId = 0x1DAAB77E;
  using HudScoreWidget::HudScoreWidget;
  // In a mode that keeps score: the side's score in a team game, else the player's.
  void Update(float dt, IAvatarContext* avatar) override;
  // In the scoring modes.
  void Draw() override;

 private:
  uint32_t TextId() const override { return kTextId; }
  uint32_t TextLink() const override { return kParentVCentre | kParentHCentre; }
};

class HudRanking : public HudScoreWidget {
 public:
  static constexpr uint32_t kTextId = 0x8A6ADBB8;
  static constexpr uint32_t kRankStringIds[4] = {0x66414BB6, 0x86DC8997, 0x6169BEFD, 0x3BCA43D5};
  using HudScoreWidget::HudScoreWidget;
  // Ranks 1 to 4 show their text; any other rank leaves the text as it is.
  void SetRanking(unsigned int rank);
  unsigned int GetRank() const { return m_rank; }
  // In a team game the text takes the player's side's colour when the widget changed.
  void Update(float dt, IAvatarContext* avatar) override;
  // In the modes that keep score.
  void Draw() override;

 private:
  uint32_t TextId() const override { return kTextId; }
  uint32_t TextLink() const override { return kParentVCentre | kParentLeftIn; }

  unsigned int m_rank = 0;
};

}  // namespace hud
