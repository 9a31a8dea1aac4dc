#pragma once
// Scripted gags (short staged scenes). Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free, and no gag is registered.

class CScriptedGag {
 public:
  static void InitGagActions();
  static void UnregisterAllGagActions();
  static void ShutdownGagActions();
  // True when a gag with that id exists: never, as none is registered.
  static bool IsValidGag(unsigned id);
};
