#pragma once
// Decals left by impacts. Class lifecycle steps run by start-up, the level load, restart
// and shutdown. The class keeps no class-wide state, so each step has nothing to
// create, clear or free. No decal record type is registered, so the level stream skips
// decal records as unknown.

class CDecalManager {
 public:
  static void InitClass();
  static void Init() {}
  static void LevelStart() {}
  static void Reset() {}
  static void Shutdown() {}
};
