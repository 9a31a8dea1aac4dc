#pragma once
// Draw contexts over the graphics library. Class lifecycle steps run by start-up, the
// level load, restart and shutdown. The class keeps no class-wide state yet, so each
// step has nothing to create, clear or free.

class CDrawContextZQGL {
 public:
  static void InitClass();
};
