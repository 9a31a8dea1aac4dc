#pragma once
// The factory of pose tasks. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

namespace ORVO::Anim::Pose {

class TaskFactory {
 public:
  static void InitClass();
  static void Shutdown();
};

}  // namespace ORVO::Anim::Pose
