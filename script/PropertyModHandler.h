#pragma once
// The handler of the level's property modifications. Class lifecycle steps run by start-
// up, the level load, restart and shutdown. The class keeps no class-wide state, so
// each step has nothing to create, clear or free.

namespace ResourceManager {

class PropertyModHandler {
 public:
  static void Shutdown();
};

}  // namespace ResourceManager
