/*
 * Turns UTF-8 into 16-bit text, measures it and draws it in a font that other texts may share.
 * SetText fills two buffers, the whole text and a copy cut into lines, and raises m_bChanged;
 * Update measures the first and Draw walks the second. Aligned drawing relies on the width found
 * by Update, so a new text needs an Update before its Draw. Both put the font's settings back when
 * they are done.
 */
#include <cstdlib>
#include "ui/hud/FontObject.h"

#include "core/CRC32.h"
#include "core/StringTable.h"
#include "effects/CFont.h"
#include "render/CScreen.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/FontLook.h"

FontObject::FontObject(unsigned int crc) : HudObject(static_cast<int>(crc), kHudElement) { m_bChanged = true; }

void FontObject::SetText(const char* text) {
  if (text == nullptr) text = "<null>";
  const uint32_t crc = ZQ::CRC32::CalcString(text);
  // m_hasText lets the first text through even if its CRC equals the initial value of m_textCrc.
  if (m_hasText && crc == m_textCrc) return;
  m_textCrc = crc;
  m_hasText = true;
  m_lineCount = 1;
  const int32_t characters = text[0] != 0 ? GetUnicodeStrLen(text) : 0;
  if (characters <= 0) {
    m_text.assign(1, 0);
    m_lines.assign(1, 0);
  } else {
    m_text.assign(static_cast<size_t>(characters) + 1, 0);
    Utf8_To_Unicode(text, reinterpret_cast<uint16_t*>(m_text.data()), characters);
    m_lines = m_text;
    for (int32_t index = 0; index < characters; ++index) {
      if (m_lines[static_cast<size_t>(index)] != 10) continue;
      m_lines[static_cast<size_t>(index)] = 0;
      ++m_lineCount;
    }
    // A closing line feed starts no line of its own: two words each followed by a feed count up to
    // 3 and come back to 2.
    if (m_text[static_cast<size_t>(characters) - 1] == 10) --m_lineCount;
  }
  m_bChanged = true;
}

void FontObject::SetFontDescent(int descent) {
  if (m_font != nullptr) m_font->SetDescent(static_cast<uint8_t>(descent));
}

void FontObject::Update(float dt, IAvatarContext* avatar) {
  if (m_dataId != 0) {
    CHeadsUpDisplay* hud = avatar != nullptr ? HudOf(avatar->GetCamera()) : nullptr;
    const char* value = hud != nullptr ? hud->GetDataText(m_dataId) : nullptr;
    SetText(value != nullptr ? value : "");
  }
  if (m_bChanged && m_font != nullptr) {
    float scaleX = 1.0f, scaleY = 1.0f;
    m_font->GetScale(scaleX, scaleY);
    // The screen factors are left out here, so the stored size does not depend on them; Draw
    // multiplies them in.
    m_font->SetScale(m_scale * m_widthFactor, m_scale);
    m_font->GetRenderedSizeW(m_text.data(), m_width, m_height);
    m_font->SetScale(scaleX, scaleY);
  }
  HudObject::Update(dt, avatar);
}

void FontObject::Draw() {
  if (!m_bVisible || m_font == nullptr || IsEmpty()) {
    HudObject::Draw();
    return;
  }
  const hud::FontLook saved = hud::FontLook::Of(*m_font);
  m_font->SetVerticalSnap(m_bAdjustVertSafeArea);
  m_font->SetHorizontalSnap(m_bAdjustHorizSafeArea);
  m_font->SetColor(m_color);
  m_font->SetScale(m_scale * m_widthFactor * CScreen::m_sWidthScale, m_scale * CScreen::m_sHeightScale);
  if (m_screenAlignFlags == 0) {
    m_font->DrawTextW(m_position.x, m_position.y, m_lines.data());
  } else {
    // Scaled to match the line widths, which are measured below at the screen scale. With a box of
    // 200 and a line of 120, centring moves the line by 40 and right alignment by 80.
    const float box = m_width * CScreen::m_sWidthScale;
    const unsigned short* line = m_lines.data();
    const unsigned short* const end = m_lines.data() + m_lines.size();
    float y = m_position.y;
    for (int32_t index = 0; index < m_lineCount && line < end; ++index) {
      float lineWidth = 0.0f, lineHeight = 0.0f;
      m_font->GetRenderedSizeW(line, lineWidth, lineHeight);
      float x = m_position.x;
      if ((m_screenAlignFlags & (kScreenHCentre | kParentHCentre)) != 0) {
        x += 0.5f * (box - lineWidth);
      } else if ((m_screenAlignFlags & kScreenRight) != 0) {
        x += box - lineWidth;
      }
      m_font->DrawTextW(x, y, line);
      y += lineHeight;
      while (line < end && *line != 0) ++line;
      // Steps over the terminator to the next line; past the final terminator `line` equals `end`,
      // which stops the loop.
      ++line;
    }
  }
  saved.RestoreTo(*m_font);
  HudObject::Draw();
}
