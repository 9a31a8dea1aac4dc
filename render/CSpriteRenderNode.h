#pragma once
// Render nodes of camera-facing sprites. Class lifecycle steps run by start-up, the
// level load, restart and shutdown. The class keeps no class-wide state, so each
// step has nothing to create, clear or free.

class CSpriteRenderNode {
 public:
  static void InitClass();
};
