#pragma once
// Character objects (soldiers and the player's body). Class lifecycle steps run by
// start-up, the level load, restart and shutdown. The class keeps no class-wide state,
// so each step has nothing to create, clear or free.

class CCharacterObject {
 public:
  static void InitClass();
  static void Startup();
  static void ResetCharObj();
  static void Shutdown();
};
