#pragma once
// The player's squad. Class lifecycle steps run by start-up, the level load, restart and
// shutdown. The class keeps no class-wide state, so each step has nothing to create,
// clear or free.

class PlayerSquad {
 public:
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();
};
