#pragma once
// Movement of agents around objects. Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace AI::ObjectAvoidance {

class ObjectAvoidanceMovementStrategy {
 public:
  static void InitClass();
  static void ResetClass();
};

}  // namespace AI::ObjectAvoidance
