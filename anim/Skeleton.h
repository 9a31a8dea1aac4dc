#pragma once
// Runtime skeletons of characters. Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace ORVO::Character {

class Skeleton {
 public:
  static void Startup();
  static void Shutdown();
};

}  // namespace ORVO::Character
