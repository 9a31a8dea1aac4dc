#include "anim/Choreographer.h"

namespace ORVO::Anim::Pose {

void Choreographer::EvalPose(float, CVector3& rootDelta, float& rootRotationDelta) {
  rootDelta = CVector3(0.0f, 0.0f, 0.0f);
  rootRotationDelta = 0.0f;
}

void Choreographer::AddTask(uint32_t animationSet, uint32_t stateId, Observer* observer,
                            const ORVO::Character::Skeleton::Partition& partition) {
  const int index = partition.GetIndex();
  if (index < 0 || index >= kMaxPartitions) return;
  TaskRequest& task = m_tasks[index];
  task.animationSet = animationSet;
  task.stateId = stateId;
  task.observer = observer;
  ++task.started;
}

void Choreographer::SetEnabled(const ORVO::Character::Skeleton::Partition& partition, bool enabled) {
  const int index = partition.GetIndex();
  if (index >= 0 && index < kMaxPartitions) m_enabled[index] = enabled;
}

bool Choreographer::IsEnabled(int partitionIndex) const {
  return partitionIndex >= 0 && partitionIndex < kMaxPartitions && m_enabled[partitionIndex];
}

const Choreographer::TaskRequest* Choreographer::GetTask(int partitionIndex) const {
  return partitionIndex >= 0 && partitionIndex < kMaxPartitions ? &m_tasks[partitionIndex] : nullptr;
}

}  // namespace ORVO::Anim::Pose
