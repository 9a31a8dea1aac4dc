#pragma once
// Collision shapes of static objects. Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace Physics::StaticObject {

class CollisionDefinition {
 public:
  static void InitClass();
  static void Shutdown();
};

}  // namespace Physics::StaticObject
