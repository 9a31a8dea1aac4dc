#include "ui/hud/HudNotificationText.h"

namespace hud {

// No HUD is ever active while the HUD draws nothing, so there is nowhere to show it.
bool HudNotificationText::AddNotification(uint32_t, int32_t, float, uint32_t) { return false; }

}  // namespace hud
