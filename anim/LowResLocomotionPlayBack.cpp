/*
 * Plays a single pose task over successive time steps. The constructor registers the task with the
 * controller's choreographer between StartUse and StopUse, and callers of EvalAnimation need the
 * same bracket around it. The stored time is the start of the next step.
 */
#include "anim/LowResLocomotionPlayBack.h"

#include <algorithm>
#include <cmath>

#include "anim/SoldierAnimationController.h"
#include "anim/TaskFactory.h"
#include "anim/data/PoseBuffer.h"

LowResLocomotionPlayBack::LowResLocomotionPlayBack(uint32_t stateId, uint32_t substateId,
                                                   SoldierAnimationController& controller) {
  ORVO::Anim::Pose::Choreographer& choreographer = controller.GetChoreographer();
  choreographer.StartUse();
  m_task = ORVO::Anim::Pose::TaskFactory::CreateTask(stateId, substateId);
  if (m_task) {
    choreographer.AddTask(m_task);
    m_duration = m_task->GetAnimDuration();
  }
  choreographer.StopUse();
}

bool LowResLocomotionPlayBack::EvalAnimation(float dt, ORVO::Character::Skeleton* skeleton, CVector3& rootPosition,
                                             float& heading) {
  float t = m_time + dt;
  if (!(m_duration > 0.0f)) {
    t = 0.0f;
  } else if (m_looping) {
    // The overshoot carries into the next cycle: 0.9 plus 0.3 in a 1 s clip gives 0.2, and the
    // task is then asked for 0.9 to 0.2.
    t = std::fmod(t, m_duration);
  } else {
    t = std::min(t, m_duration);
  }
  ORVO::Character::Skeleton::Partition::SetCurrent(nullptr);
  if (m_task) {
    ORVO::Character::PoseBuffer pose;
    float* target = skeleton != nullptr ? pose.data : nullptr;
    m_task->EvalSpecificPose(m_time, t, target, &rootPosition, &heading);
    if (target != nullptr) skeleton->StorePose(target);
  }
  m_time = t;
  return false;
}
