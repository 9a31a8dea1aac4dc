#include "ui/hud/HudRanking.h"

#include "ui/hud/CHeadsUpDisplay.h"

namespace hud {

void HudScoreWidget::Init(uint32_t fontType, int fontSize, uint32_t spriteId, const CVector3& position,
                          uint32_t alignFlags) {
  m_fontType = fontType;
  m_fontSize = fontSize;
  m_spriteId = spriteId;
  m_textPosition = position;
  m_screenAlignFlags = alignFlags;
  m_bChanged = true;
}

void HudRanking::SetRanking(int rank) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  if (HudRanking* ranking = hud != nullptr ? hud->GetRankingDisplay() : nullptr) ranking->m_rank = rank;
}

}  // namespace hud
