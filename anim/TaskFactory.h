#pragma once
// The factory of pose tasks: the pose task of an animation-graph substate, by the pair
// (state id, substate id). The program loads no animation graph, so a pair names the
// clip whose id is its substate id in the clip banks (anim/Animation.h): the factory
// makes a playback task that plays it once, for the current choreographer's skeleton,
// and knows no other task. Start-up's class registration (InitClass) reserves the
// animation runtime's pools.

#include <cstdint>

#include "anim/Task.h"

namespace ORVO::Anim::Pose {

class TaskFactory {
 public:
  static void InitClass();
  static void Shutdown();
  // A new task for the pair; empty when the banks hold no such clip or no
  // choreographer with a skeleton is current.
  static TaskPointer CreateTask(uint32_t stateId, uint32_t substateId);
  // Whether the factory can make the pair's task.
  static bool ControlExists(uint32_t stateId, uint32_t substateId);
  // Whether every clip the pair's task would play exists.
  static bool AnimationExists(uint32_t stateId, uint32_t substateId);
};

}  // namespace ORVO::Anim::Pose
