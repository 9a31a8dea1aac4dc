#pragma once
// The factory of pose tasks. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free. The runtime holds no animation graph, so no
// control exists for any state.

#include <cstdint>

namespace ORVO::Anim::Pose {

class TaskFactory {
 public:
  static void InitClass();
  static void Shutdown();
  static bool ControlExists(uint32_t animationSet, uint32_t stateId);
};

}  // namespace ORVO::Anim::Pose
