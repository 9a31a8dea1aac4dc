#pragma once
// Strips (trails behind moving things). Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free. No strip record type is registered, so the level
// stream skips strip records as unknown.

class CStripManager {
 public:
  static void InitClass();
  static void LevelStart() {}
  static void Shutdown() {}
};
