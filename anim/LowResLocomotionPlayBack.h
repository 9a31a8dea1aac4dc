#pragma once
// A small looping clip player for the planners that do not fit steps to the path: it
// plays one pose task of an animation-graph state on a soldier's choreographer and
// advances it by the planner's time steps, evaluating a pose only when given a
// skeleton to store it in. Times are seconds. Main thread only.

#include <cstdint>

#include "anim/Task.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

namespace ORVO::Character {
class Skeleton;
}
class SoldierAnimationController;

class LowResLocomotionPlayBack {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Makes the task of the state and substate and hands it to the controller's
  // choreographer; the duration is the task's.
  LowResLocomotionPlayBack(uint32_t stateId, uint32_t substateId, SoldierAnimationController& controller);
  virtual ~LowResLocomotionPlayBack() = default;
  LowResLocomotionPlayBack(const LowResLocomotionPlayBack&) = delete;
  LowResLocomotionPlayBack& operator=(const LowResLocomotionPlayBack&) = delete;

  // Advances by dt (looping, or held at the end) and evaluates the task over the step:
  // into the skeleton when one is given, time only otherwise. The root's position and
  // heading at the new time come out (unchanged without a pose). A playback of no
  // length stays at its start. False.
  bool EvalAnimation(float dt, ORVO::Character::Skeleton* skeleton, CVector3& rootPosition, float& heading);

  bool HasTask() const { return static_cast<bool>(m_task); }
  float GetDuration() const { return m_duration; }
  void SetDuration(float seconds) { m_duration = seconds; }
  float GetTime() const { return m_time; }
  void SetLooping(bool looping) { m_looping = looping; }

 private:
  ORVO::Anim::Pose::TaskPointer m_task;
  float m_duration = 0.0f;
  float m_time = 0.0f;
  bool m_looping = true;
};
