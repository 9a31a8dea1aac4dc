#pragma once
// Callbacks run for placed property records of a class. Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free.

class PropertyCreationCallbackObject {
 public:
  static void InitClass();
};
