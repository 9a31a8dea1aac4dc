#pragma once
// Lights. Class lifecycle steps run by start-up, the level load, restart and shutdown.
// The class keeps no class-wide state yet, so each step has nothing to create, clear or
// free. No light record type is registered, so the level stream skips light records as
// unknown.

class CLight {
 public:
  static void InitClass();
  static void Startup() {}
  static void Reset() {}
  static void Shutdown() {}
};
