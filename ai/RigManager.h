#pragma once
// Runtime rigs of agents. Class lifecycle steps run by start-up, the level load, restart
// and shutdown. The class keeps no class-wide state, so each step has nothing to
// create, clear or free.

namespace AI::RuntimeRig {

class RigManager {
 public:
  static void Startup();
};

}  // namespace AI::RuntimeRig
