#include "ui/hud/HudTimer.h"

#include <cstdio>

#include "core/CRC32.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"
#include "ui/hud/Meters.h"
#include "ui/hud/SpriteObject.h"

namespace hud {

void HudTimer::CreateTimer(const char* fontName, const CVector3& position, int fontSize, HudManager& manager) {
  char name[80];
  std::snprintf(name, sizeof name, "%x_Text", static_cast<unsigned>(m_crc));
  FontObject* text = new FontObject(ZQ::CRC32::CalcString(name));
  if (text == nullptr) return;
  text->SetText("");
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName != nullptr ? fontName : ""), fontSize,
                                        &text->m_font, &scale, nullptr);
  text->m_scale = scale;
  text->m_offset = position;
  m_text = text;
  manager.Add(text, HudManager::kModeNormal);
  manager.Link(m_crc, text->m_crc, kParentTopIn | kParentLeftIn, 0);
}

void HudTimer::CreateTimerWithBackground(const char* fontName, const CVector3& position, int fontSize,
                                         SpriteObject* background, HudManager& manager) {
  if (background != nullptr) {
    m_background = background;
    manager.Add(background, HudManager::kModeNormal);
    manager.Link(m_crc, background->m_crc, kParentTopIn | kParentLeftIn, 0);
  }
  CreateTimer(fontName, position, fontSize, manager);
}

void StopWatchTimer::SetMeter(ArcMeter* meter, HudManager& manager) {
  if (meter == nullptr) return;
  m_meter = meter;
  manager.Add(meter, HudManager::kModeNormal);
  manager.Link(m_crc, meter->m_crc, 0, 0);
}

}  // namespace hud
