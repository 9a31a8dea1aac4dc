#include "anim/Choreographer.h"

#include "anim/IReflexObserver.h"
#include "anim/Ragdoll.h"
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

Choreographer::Choreographer(ChoreographerClient* client) : m_client(client) {}

Choreographer::~Choreographer() = default;

void Choreographer::EvalPose(float seconds, CVector3& rootDelta, float& rootRotationDelta) {
  rootDelta = CVector3(0.0f, 0.0f, 0.0f);
  rootRotationDelta = 0.0f;
  if (m_ragdollTask == nullptr || (m_ragdollPartition >= 0 && !m_enabled[m_ragdollPartition])) return;
  m_ragdollTask->EvalPose(seconds * m_playbackMultiplier, *this, rootDelta, rootRotationDelta);
  // A settled ragdoll stays its partition's task and keeps the pose; its end is heard
  // once, at the evaluation that finds it settled.
  if (m_ragdollTask->Busy() || !m_ragdollActive) return;
  m_ragdollEnded = true;
  m_ragdollActive = false;
  if (m_ragdollObserver != nullptr) m_ragdollObserver->Execute();
  if (ORVO::Reflex::IReflexObserver* reflex = m_ragdollReflexObserver.Get()) reflex->OnPlaybackCycleEnd();
}

bool Choreographer::RagdollPartition(const ORVO::Character::Skeleton::Partition* partition, int& index) {
  index = partition != nullptr ? partition->GetIndex() : -1;
  return partition == nullptr || (index >= 0 && index < kMaxPartitions);
}

void Choreographer::SetRagdoll(const CVector3& source, Observer* observer, bool allBodies, float blastForce,
                               unsigned int hitJointId, float hitImpulse,
                               const ORVO::Character::Skeleton::Partition* partition) {
  m_ragdollActive = true;
  int index = -1;
  if (!RagdollPartition(partition, index)) return;
  m_ragdollObserver = observer;
  m_ragdollReflexObserver.Set(nullptr);
  StartRagdoll(source, allBodies, blastForce, hitJointId, hitImpulse, index);
}

void Choreographer::SetRagdoll(const CVector3& source, ORVO::Reflex::IReflexObserver* observer, bool allBodies,
                               float blastForce, unsigned int hitJointId, float hitImpulse,
                               const ORVO::Character::Skeleton::Partition* partition) {
  m_ragdollActive = true;
  int index = -1;
  if (!RagdollPartition(partition, index)) return;
  m_ragdollObserver = nullptr;
  m_ragdollReflexObserver.Set(observer);
  StartRagdoll(source, allBodies, blastForce, hitJointId, hitImpulse, index);
}

void Choreographer::StartRagdoll(const CVector3& source, bool allBodies, float blastForce, unsigned int hitJointId,
                                 float hitImpulse, int partition) {
  if (partition >= 0) m_enabled[partition] = true;
  m_playbackMultiplier = 1.0f;
  if (m_ragdollTask != nullptr) m_ragdollTask->RestorePose(*this);
  m_ragdollTask = Ragdoll::Create(source, allBodies, blastForce, hitJointId, hitImpulse);
  m_ragdollPartition = partition;
}

void Choreographer::StopRagdoll() {
  if (m_ragdollActive) m_ragdollEnded = true;
  m_ragdollActive = false;
}

void Choreographer::HandleOpcode(ORVO::Character::Opcode& opcode) {
  if (m_opcodeHandler != nullptr) m_opcodeHandler->Execute(opcode);
}

void Choreographer::AddTask(uint32_t animationSet, uint32_t stateId, Observer* observer,
                            const ORVO::Character::Skeleton::Partition& partition) {
  const int index = partition.GetIndex();
  if (index < 0 || index >= kMaxPartitions) return;
  // A new task on the ragdoll's partition replaces it: the skeleton goes back to its
  // still pose.
  if (m_ragdollTask != nullptr && m_ragdollPartition == index) {
    m_ragdollTask->RestorePose(*this);
    m_ragdollTask.reset();
    m_ragdollObserver = nullptr;
    m_ragdollReflexObserver.Set(nullptr);
  }
  TaskRequest& task = m_tasks[index];
  task.animationSet = animationSet;
  task.stateId = stateId;
  task.observer = observer;
  ++task.started;
}

void Choreographer::AddTask(uint32_t stateId, uint32_t substateId, ORVO::Reflex::IReflexObserver* observer,
                            float blendTime) {
  m_skeletonTask.stateId = stateId;
  m_skeletonTask.substateId = substateId;
  m_skeletonTask.observer = observer;
  m_skeletonTask.blendTime = blendTime;
  ++m_skeletonTask.started;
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
