/*
 * Runs a countdown sprite with a text child. CreateTimer builds and links the text, Update turns
 * the ticks into whole seconds and sets the shown flag, and Draw obeys that flag. Without
 * CreateTimer, Update leaves the flag as it was.
 */
#include "ui/hud/HudBombTimer.h"

#include <cstdio>

#include "core/CRC32.h"
#include "core/GameTicks.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"

namespace hud {

void HudBombTimer::CreateTimer(const char* name, const char* fontName, int fontSize, const CVector3& position,
                               uint32_t spriteId, HudManager& manager) {
  if (fontName == nullptr) fontName = "";
  char textName[128];
  // The name "bomb" with the font "arial" gives "bomb_arial", whose CRC is the text's id.
  std::snprintf(textName, sizeof textName, "%s_%s", name != nullptr ? name : "", fontName);
  FontObject* text = new FontObject(ZQ::CRC32::CalcString(textName));
  if (text == nullptr) return;
  text->SetText("");
  text->m_color = CColor{255, 255, 255, 255};
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName), fontSize, &text->m_font, &scale, nullptr);
  text->m_scale = scale;
  text->m_offset = position;
  m_text = text;
  if (spriteId != 0) AddSprite(CHeadsUpDisplay::GetSprite(static_cast<int>(spriteId)), 0);
  manager.Add(text, HudManager::kModeNormal);
  manager.Link(m_crc, text->m_crc, kParentVCentre | kParentHCentre, 0);
}

void HudBombTimer::Update(float dt, IAvatarContext* avatar) {
  if (m_text != nullptr) {
    // The fraction is cut off: 90 ticks are about 1.5 seconds and read "1", while 30 ticks read
    // "0" and still count as shown.
    const float seconds = kSecondsPerTick * numTicks;
    shown = seconds > 0.0f;
    char text[16] = " ";
    if (shown) std::snprintf(text, sizeof text, "%d", static_cast<int>(seconds));
    m_text->SetText(text);
  }
  SpriteObject::Update(dt, avatar);
}

void HudBombTimer::Draw() {
  if (shown) SpriteObject::Draw();
}

}  // namespace hud
