#pragma once
// Refraction. Class lifecycle steps run by start-up, the level load, restart and
// shutdown. The class keeps no class-wide state, so each step has nothing to create,
// clear or free.

class CRefraction {
 public:
  static void InitClass();
  static void Update(float dt);
};
