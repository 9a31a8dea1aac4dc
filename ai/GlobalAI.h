#pragma once
// The AI of the whole level. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace AI {

class GlobalAI {
 public:
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();
  // Advances the level's shared AI by dt frames; with no agents in the level there is
  // nothing to advance.
  static void Update(float) {}
};

}  // namespace AI
