/*
 * Drives two score texts that share one base: Init makes the text object and hooks it to the
 * widget, and the subclasses fill it. The frag counter rewrites its text during Update, while the
 * ranking changes its text when SetRanking is called and its Update handles just the colour. Until
 * Init has run m_text is null, and the methods that use it test for that.
 */
#include "ui/hud/HudRanking.h"

#include <cstdio>

#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "scene/IAvatarContext.h"
#include "script/match/MPUtilities.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"

namespace hud {

namespace {

constexpr const char* kRankDefaults[4] = {"zzz1st", "zzz2nd", "zzz3rd", "zzz4th"};

}  // namespace

void HudScoreWidget::Init(uint32_t fontType, int fontSize, uint32_t spriteId, const CVector3& position,
                          uint32_t alignFlags, HudManager& manager) {
  m_fontType = fontType;
  m_fontSize = fontSize;
  m_spriteId = spriteId;
  m_screenAlignFlags = alignFlags;
  m_bChanged = true;
  // TextId is virtual and pure in the base, which is why the text is made here and not in the base
  // constructor.
  FontObject* text = new FontObject(TextId());
  if (text == nullptr) return;
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(fontType, fontSize, &text->m_font, &scale, nullptr);
  text->m_scale = scale;
  text->m_offset = position;
  text->m_bChanged = true;
  manager.Add(text, HudManager::kModeNormal);
  // Link names the text by its id alone, so the text is added to the manager first.
  manager.Link(m_crc, text->m_crc, TextLink(), 0);
  m_text = text;
}

int32_t HudScoreWidget::ObjectiveType() { return g_GameSettings.GetMPLevelObjectiveType(); }

bool HudScoreWidget::KeepsScore(int32_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: case 8: case 10: case 11: case 13: return true;
    default: return false;
  }
}

void HudFragCounter::Update(float dt, IAvatarContext* avatar) {
  if (m_text != nullptr && avatar != nullptr && KeepsScore(ObjectiveType())) {
    char score[16];
    // The side is passed counting from 0, so team 1 becomes 0. The buffer fits any 32-bit value,
    // as the longest takes 11 characters and the terminator.
    std::snprintf(score, sizeof score, "%d", g_GameSettings.GetMPScore(avatar->GetPlayerIndex(), avatar->GetTeamEnum() - 1));
    m_text->SetText(score);
  }
  HudObject::Update(dt, avatar);
}

void HudFragCounter::Draw() {
  if (KeepsScore(ObjectiveType())) HudObject::Draw();
}

void HudRanking::SetRanking(unsigned int rank) {
  // The argument is unsigned, so a negative rank arrives as a huge number and is refused too. Rank
  // 3 uses index 2 in both tables.
  if (rank < 1 || rank > 4) return;
  m_rank = rank;
  if (m_text != nullptr) m_text->SetText(System::StringTable::FindWithDefault(kRankStringIds[rank - 1], kRankDefaults[rank - 1]));
}

void HudRanking::Update(float dt, IAvatarContext* avatar) {
  // The colour is refreshed just when the widget is marked changed, which Init does for the start.
  if (m_text != nullptr && m_bChanged && avatar != nullptr && g_GameSettings.IsMultiplayerTeamGame()) {
    m_text->m_color = MPUtilities::GetTeamColor(avatar->GetTeamEnum());
    m_text->m_bChanged = true;
  }
  HudObject::Update(dt, avatar);
}

void HudRanking::Draw() {
  if (KeepsScore(ObjectiveType())) HudObject::Draw();
}

}  // namespace hud
