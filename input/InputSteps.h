#pragma once
// The steps of the rooms above input/ that it runs at fixed places: the heads-up
// display's view layout and pointer crosshairs, the tutorials and the debug movie,
// filled by the front end with its other hooks (ui/UiServices.h). An empty step is
// skipped: input then works as without the display, the tutorials or the movie. Main
// thread only.

#include <cstdint>

class CVector2;

namespace kestrel::input {

struct Steps {
  // The split layout code of the active heads-up display (1 and 2: two views above
  // each other, 3 and 4: side by side, 5 to 11: four views); 0 without one.
  int32_t (*hudSplitLayout)() = nullptr;
  // Places the crosshair of the port's view (the display of the port's avatar's
  // camera, else the active one) at the point, in the view's own coordinates.
  void (*placePointerCursor)(uint8_t port, const CVector2& point) = nullptr;
  // Whether a tutorial is asked for or showing.
  bool (*tutorialActive)() = nullptr;
  // Asks for the tutorial (input/Tutorials.h) for a local player.
  void (*requestTutorial)(int32_t type, int player) = nullptr;
  // Calls a function of the debug movie ("_level0.mcFG.MeleeHack") with no argument
  // or one string, when a debug movie plays.
  void (*callDebugMovie)(const char* function, const char* argument) = nullptr;
  // Whether the multiplayer menus are assembling players in the front end: the ports
  // then follow the player slots as in a match.
  bool (*assemblingPlayers)() = nullptr;
};

extern constinit Steps g_steps;

}  // namespace kestrel::input
