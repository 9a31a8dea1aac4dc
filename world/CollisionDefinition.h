#pragma once
// Collision shapes of characters. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace Physics::Character {

class CollisionDefinition {
 public:
  static void InitClass();
  static void ShutdownClass();
};

}  // namespace Physics::Character
