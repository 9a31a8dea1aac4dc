#pragma once
// Locomotion animation banks. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

class LocomotionBank {
 public:
  static void Shutdown();
};
