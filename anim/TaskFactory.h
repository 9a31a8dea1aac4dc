#pragma once
// The factory of pose tasks: the pose task of an animation-graph substate, by the pair
// (state id, substate id) under which a loaded state file registered it
// (anim/State.h). Each request builds a new task from the substate's operation tree;
// substates are not owned (they live in their state file's image). Shutdown at level
// end forgets every pair; tasks already made live on. Start-up's class registration
// (InitClass) reserves the animation runtime's pools. Main thread only.

#include <cstdint>

#include "anim/Task.h"

namespace ORVO::Character {
struct Substate;
}

namespace ORVO::Anim::Pose {

class TaskFactory {
 public:
  static void InitClass();
  static void Shutdown();
  // Registers (or replaces) the substate of the pair; true.
  static bool RegisterFactory(uint32_t stateId, uint32_t substateId, ORVO::Character::Substate* substate);
  // A new task for the pair; empty for a pair not registered (or a tree that builds
  // none).
  static TaskPointer CreateTask(uint32_t stateId, uint32_t substateId);
  // A new task that plays the clip of that id loopCount times from its start, bound to
  // the current choreographer's skeleton; empty when no choreographer is current, it
  // has no skeleton, the banks hold no such clip or there is no memory.
  static TaskPointer CreateClipTask(uint32_t clipId, uint32_t loopCount);
  // Whether the pair is registered.
  static bool ControlExists(uint32_t stateId, uint32_t substateId);
  // Whether every clip the pair's task would play exists for the current character;
  // false for a pair not registered.
  static bool AnimationExists(uint32_t stateId, uint32_t substateId);
};

}  // namespace ORVO::Anim::Pose
