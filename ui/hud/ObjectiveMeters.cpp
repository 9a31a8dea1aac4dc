/*
 * Builds the text label of an invasion meter, hands it to the HUD manager and links it centred
 * under the meter.
 */
#include "ui/hud/ObjectiveMeters.h"

#include <cstdio>

#include "core/CRC32.h"
#include "ui/hud/CFontManager.h"
#include "ui/hud/FontObject.h"
#include "ui/hud/HudManager.h"

namespace hud {

void InvasionObjectiveMeter::CreateFont(int index, const char* fontName, int fontSize, const CVector3& position,
                                        HudManager& manager) {
  char name[32];
  // The index has to be 0 to 9 to give a digit; 3 makes the name "InvasionMeterFont3" and the text
  // "3". The CRC of the name is the label's id, so meters sharing a manager need different
  // indices.
  const char digit = static_cast<char>('0' + index);
  std::snprintf(name, sizeof name, "InvasionMeterFont%c", digit);
  FontObject* label = new FontObject(ZQ::CRC32::CalcString(name));
  if (label == nullptr) return;
  const char text[2] = {digit, 0};
  label->SetText(text);
  label->m_color = CColor{255, 255, 255, 255};
  float scale = 1.0f;
  CFontManager::GetInstance()->FindFont(ZQ::CRC32::CalcString(fontName != nullptr ? fontName : ""), fontSize,
                                        &label->m_font, &scale, nullptr);
  label->m_scale = scale;
  label->m_offset = position;
  manager.Add(label, HudManager::kModeNormal);
  manager.Link(m_crc, label->m_crc, kParentVCentre | kParentHCentre, 0);
  m_label = label;
}

}  // namespace hud
