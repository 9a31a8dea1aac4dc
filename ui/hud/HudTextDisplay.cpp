/*
 * Init creates one font object per line, registers it with the manager, which links it under this
 * widget, and keeps a pointer to it. On each Update the widget walks backwards through the view's
 * ring of messages and copies text and colour into those kept lines. With no display to read, the
 * lines keep the text they last had, and the base update still runs.
 */
#include "ui/hud/HudTextDisplay.h"

#include <cstdio>

#include "core/CRC32.h"
#include "scene/IAvatarContext.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/CHeadsUpDisplay.h"
#include "ui/hud/CHudCamera.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"

namespace hud {

void HudTextDisplay::Init(const char* fontName, int fontSize, const CVector3& offset, HudManager& manager) {
  m_offset = offset;
  m_screenAlignFlags = kScreenTop | kScreenHCentre;
  m_bChanged = true;
  for (int index = 0; index < kLineCount; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "text%d", index);
    FontObject* line = new FontObject(ZQ::CRC32::CalcString(name));
    if (line == nullptr) continue;
    line->SetText("");
    line->m_offset = CVector3{0.0f, kLineSpacing * static_cast<float>(index), 0.0f};
    float scale = 1.0f;
    CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName != nullptr ? fontName : ""), fontSize,
                                          &line->m_font, &scale, nullptr);
    line->m_scale = scale;
    line->m_widthFactor = 1.0f;
    manager.Add(line, HudManager::kModeNormal);
    manager.Link(m_crc, line->m_crc, kParentTopIn | kParentHCentre, 0);
    m_lines[index] = line;
  }
}

void HudTextDisplay::Update(float dt, IAvatarContext* avatar) {
  CHeadsUpDisplay* hud = avatar != nullptr ? HudOf(avatar->GetCamera()) : CHeadsUpDisplay::sm_pMPGlobalHUD;
  if (hud != nullptr) {
    const TextMessageHandler& messages = hud->GetTextMessageHandler();
    for (int index = 0; index < kLineCount; ++index) {
      FontObject* line = m_lines[index];
      if (line == nullptr) continue;
      const int entry = ((messages.GetNextMessage() - 1 - index) % TextMessageHandler::kNumMessages +
                         TextMessageHandler::kNumMessages) %
                        TextMessageHandler::kNumMessages;
      const TextMessageHandler::Message& message = messages.GetMessage(entry);
      if (message.active) {
        line->SetText(message.text);
        line->m_color = message.colour;
        line->m_bChanged = true;
      } else {
        // An expired slot blanks its line instead of being skipped, so an older message does not
        // move up.
        line->SetText("");
      }
    }
  }
  HudObject::Update(dt, avatar);
}

}  // namespace hud
