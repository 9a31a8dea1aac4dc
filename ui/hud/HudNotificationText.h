#pragma once
// The HUD's notification lines (medals, checkpoints). Shown by the active HUD; with
// none (ui/hud/CHeadsUpDisplay.h) a notification is refused.

#include <cstdint>

namespace hud {

class HudNotificationText {
 public:
  // Queues string-table text `textId` of `type` for `duration` seconds with a 32-bit
  // value; false when no HUD is active to show it.
  static bool AddNotification(uint32_t textId, int32_t type, float duration, uint32_t value);
};

}  // namespace hud
