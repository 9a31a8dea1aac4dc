#pragma once
// Motion graphs of characters. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

class RTRMotionGraph {
 public:
  static void InitClass();
  static void Init();
  static void Shutdown();
};
