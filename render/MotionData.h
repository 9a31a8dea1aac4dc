#pragma once
// Motion data: the shared motion records of animated scene nodes. Class lifecycle steps
// run by start-up, the level load, restart and shutdown. The class keeps no class-wide
// state, so each step has nothing to create, clear or free.

class MotionData {
 public:
  static void InitClass();
  static void Startup();
  static void Reset();
  static void Shutdown();
};
