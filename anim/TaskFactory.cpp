#include "anim/TaskFactory.h"

#include "anim/Animation.h"
#include "anim/PlaybackTask.h"
#include "anim/PoolAllocator.h"

namespace ORVO::Anim::Pose {

void TaskFactory::InitClass() { ORVO::Character::PoolAllocator::ReserveAll(); }

void TaskFactory::Shutdown() {}

TaskPointer TaskFactory::CreateTask(uint32_t, uint32_t substateId) {
  return PlaybackTask::Create(substateId, 1, 0.0f, 1.0f);
}

bool TaskFactory::ControlExists(uint32_t, uint32_t substateId) {
  return ORVO::Character::Animation::Exists(substateId, nullptr, nullptr);
}

bool TaskFactory::AnimationExists(uint32_t stateId, uint32_t substateId) {
  return ControlExists(stateId, substateId);
}

}  // namespace ORVO::Anim::Pose
