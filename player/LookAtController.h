#pragma once
// The cinematic look-at controller of the player's view. Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free.

namespace CinematicTools {

class LookAtController {
 public:
  static void InitClass();
  static void Restart();
};

}  // namespace CinematicTools
