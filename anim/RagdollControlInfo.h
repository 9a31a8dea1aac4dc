#pragma once
// Ragdoll control of characters. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace ORVO::Anim::Control {

class RagdollControlInfo {
 public:
  static void InitClass();
  static void Shutdown();
};

}  // namespace ORVO::Anim::Control
