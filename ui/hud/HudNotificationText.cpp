#include "ui/hud/HudNotificationText.h"

#include "ui/hud/CHeadsUpDisplay.h"

namespace hud {

bool HudNotificationText::AddNotification(uint32_t textId, int32_t, float, uint32_t) {
  CHeadsUpDisplay* hud = CHeadsUpDisplay::sm_pActiveHUD;
  HudNotificationText* widget = hud != nullptr ? hud->GetNotificationText() : nullptr;
  if (widget == nullptr) return false;
  ++widget->m_added;
  widget->m_lastTextId = textId;
  return true;
}

}  // namespace hud
