#pragma once
// What the HUD asks of the game's pause logic and the front end, which live above it
// in ui/ (ui/CPauseMenu.h and ui/CUIManager.h, whose side fills these in at start-up,
// ui/UiServices.h): pausing for a reason, resuming, and the options screen over the
// paused game. Unset, nothing happens. Main thread.

#include <cstdint>

namespace kestrel::hud {

struct Steps {
  // Pauses the game for the reason (game/PauseReasons.h) on behalf of the port.
  void (*pauseGame)(uint16_t reason, int port) = nullptr;
  // Asks the pause logic to end the pause button's pause.
  void (*requestResume)() = nullptr;
  // Shows the front end's options screen over the paused game, and closes it.
  void (*showOptionsScreen)() = nullptr;
  void (*closeOptionsScreen)() = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::hud
