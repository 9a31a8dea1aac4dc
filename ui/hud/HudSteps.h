#pragma once
// What the HUD asks of the game's pause logic, which lives above it in ui/
// (ui/CPauseMenu.h, whose side fills these in at start-up, ui/UiServices.h): pausing
// for a reason. Unset, nothing is paused. Main thread.

#include <cstdint>

namespace kestrel::hud {

struct Steps {
  // Pauses the game for the reason (game/PauseReasons.h) on behalf of the port.
  void (*pauseGame)(uint16_t reason, int port) = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::hud
