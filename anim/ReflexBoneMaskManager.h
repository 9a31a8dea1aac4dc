#pragma once
// Bone masks of reflex animations. Class lifecycle steps run by start-up, the level
// load, restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace ORVO::Anim::Pose {

class ReflexBoneMaskManager {
 public:
  static void Reset();
  static void Shutdown();
};

}  // namespace ORVO::Anim::Pose
