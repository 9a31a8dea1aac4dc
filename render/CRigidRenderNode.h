#pragma once
// Render nodes of rigid models. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

class CRigidRenderNode {
 public:
  static void InitClass();
};
