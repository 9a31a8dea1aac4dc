#pragma once
// The controller actions the option screens number (0 to 12): each a control index of
// the game's control actions (input/ControlEvents.h), whose id names the action and
// whose index is the action's entry in a custom button map; action 0 is "not used".

#include <cstdint>

#include "input/ControlEvents.h"

namespace kestrel::ui {

inline constexpr int kUiActionCount = 13;
// The id of action 0, which binds nothing.
inline constexpr uint32_t kUiActionNotUsed = 0x935FC9D9;
// The key id of the pause button, which has no rebindable action.
inline constexpr uint32_t kUiPauseKey = 0xE9A4AAAD;
inline constexpr int kUiActionControlIndex[kUiActionCount] = {-1, 4, 5, 6, 7, 8, 9, 12, 19, 20, 14, 10, 11};

// The action's id; kUiActionNotUsed for action 0 or a number outside the table.
inline uint32_t UiActionId(int action) {
  if (action <= 0 || action >= kUiActionCount) return kUiActionNotUsed;
  return g_ControlEvents[kUiActionControlIndex[action]].actionId;
}

// The action's entry in a custom button map; -1 for action 0 or a number outside.
inline int UiActionSlot(int action) {
  if (action <= 0 || action >= kUiActionCount) return -1;
  return static_cast<int>(g_ControlEvents[kUiActionControlIndex[action]].controlIndex);
}

}  // namespace kestrel::ui
