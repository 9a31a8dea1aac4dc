#pragma once
// The calls input/ makes into the game flow above it. GameMain fills the table before
// the first frame; test programs fill what they need. An entry left empty gives what
// input gets when that part of the program is absent.

namespace kestrel::input {

struct Services {
  // Game flow: the game is in play on a level that runs (not finished, no level
  // change requested, no delayed end of level counting down, not the front-end
  // shell). Empty: not in play, so no motion reaches a player.
  bool (*levelPlaying)() = nullptr;
};

extern Services g_services;

// Whether the level runs (the hook above).
bool LevelPlaying();

}  // namespace kestrel::input
