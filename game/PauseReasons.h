#pragma once
// Why the game is paused: the reasons (bits) the level's pause logic holds active
// (ui/CPauseMenu.h, whose one instance g_PauseScreen publishes them here as they
// change), for the folders below it to read; 0 while the game runs. Main thread only.

#include <cstdint>

namespace kestrel::game {

enum PauseReason : uint16_t {
  kPauseButton = 0x001,
  kControllerLost = 0x002,
  kTutorial = 0x040,
  kHomeMenu = 0x200,
  kNunchukMissing = 0x400,
};

// The active reasons of the game's pause logic.
extern constinit uint16_t g_pauseReasons;

}  // namespace kestrel::game
