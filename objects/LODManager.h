#pragma once
// Levels of detail of objects. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

class LODManager {
 public:
  static void InitClass();
  static void Init();
  static void Reset();
  static void Shutdown();
  // Sets each object's level of detail for the frame (dt in frames). No object takes
  // part in level of detail, so there is nothing to set.
  static void Update(float) {}
};
