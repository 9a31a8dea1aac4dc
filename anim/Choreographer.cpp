#include "anim/Choreographer.h"

#include "core/CRC32.h"

namespace ORVO::Anim::Pose {

void Choreographer::GetAnchorBoneTransform(CMatrix& transform) const {
  transform = CMatrix{true};
  if (m_skeleton == nullptr) return;
  static const uint32_t kAnchorJoint = ZQ::CRC32::CalcString("JO_anchor");
  const CMatrix* joint = m_skeleton->GetMatrix(m_skeleton->FindJoint(kAnchorJoint));
  if (joint == nullptr) return;
  float x, y, heading;
  joint->ToEulerXYZ(x, y, heading);
  transform.BuildRot(CVector3(0.0f, 0.0f, 1.0f), heading);
  transform.Translate(joint->GetPos() * m_skeleton->GetScale());
}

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

void Choreographer::AddNullTask(const ORVO::Character::Skeleton::Partition* partition, bool) {
  if (partition == nullptr) {
    m_wholeSkeletonNullTask = true;
    return;
  }
  const int index = partition->GetIndex();
  if (index < 0 || index >= kMaxPartitions || m_tasks[index].started > 0 || m_nullTasks[index]) return;
  m_nullTasks[index] = true;
  m_enabled[index] = true;
}

bool Choreographer::HasNullTask(int partitionIndex) const {
  if (partitionIndex == -1) return m_wholeSkeletonNullTask;
  return partitionIndex >= 0 && partitionIndex < kMaxPartitions && m_nullTasks[partitionIndex];
}

}  // namespace ORVO::Anim::Pose
