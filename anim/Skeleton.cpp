#include "anim/Skeleton.h"

#include "anim/SkeletonData.h"
#include "core/CRC32.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"

namespace ORVO::Character {

Skeleton::AnimationMatrix* Skeleton::s_pAnimationBuffer = nullptr;

namespace {
constexpr char kAnimationBufferName[] = "ZQGLAnimationBuffer";
}  // namespace

void Skeleton::Startup() {
  if (s_pAnimationBuffer == nullptr) {
    auto* buffer = static_cast<AnimationMatrix*>(VOP_alloc(
        "Skeleton::AnimationBuffer", static_cast<int32_t>(kAnimationBufferMatrices * sizeof(AnimationMatrix)), 0));
    if (buffer == nullptr) return;
    for (int i = 0; i < kAnimationBufferMatrices; ++i) {
      for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) buffer[i].m[row][column] = row == column ? 1.0f : 0.0f;
      }
    }
    s_pAnimationBuffer = buffer;
  }
  // Published again when the variables were freed with a graphics device since.
  bool published = false;
  ZQGL::DynamicLoader::GetRegisteredVar(kAnimationBufferName, published);
  if (!published) ZQGL::DynamicLoader::RegisterVar(kAnimationBufferName, s_pAnimationBuffer, kAnimationBufferMatrices);
}

// The buffer stays published for the run: models loaded later bind to it.
void Skeleton::Shutdown() { SkeletonData::Reset(); }

void Skeleton::Partition::Initialize(const Skeleton& skeleton, int index, bool enabled) {
  m_skeleton = &skeleton;
  m_index = index;
  m_enabled = enabled;
  for (bool& joint : m_joints) joint = false;
}

void Skeleton::Partition::SetAll() {
  if (m_skeleton == nullptr) return;
  for (int joint = 0; joint < m_skeleton->GetNumJoints(); ++joint) m_joints[joint] = true;
}

void Skeleton::Partition::AddJoint(const char* name) {
  if (m_skeleton == nullptr) return;
  const int joint = m_skeleton->FindJoint(name);
  if (joint >= 0) m_joints[joint] = true;
}

void Skeleton::Partition::SetAsInverseOf(const Partition& other) {
  if (m_skeleton == nullptr) return;
  // The other partition may be this one.
  bool copy[kMaxJoints];
  for (int joint = 0; joint < kMaxJoints; ++joint) copy[joint] = other.m_joints[joint];
  for (int joint = 0; joint < kMaxJoints; ++joint) m_joints[joint] = joint < m_skeleton->GetNumJoints() && !copy[joint];
}

void Skeleton::SetActivePartition(const Partition* partition) {
  m_partitionActive = partition != nullptr;
  if (partition != nullptr) m_partition = *partition;
}

void Skeleton::PrepForSkinning() const {
  if (s_pAnimationBuffer == nullptr) return;
  const int count = m_numJoints < kAnimationBufferMatrices ? m_numJoints : kAnimationBufferMatrices;
  for (int joint = 0; joint < count; ++joint) {
    CMatrix skinning = m_matrices[joint];
    if (m_data != nullptr && joint < m_data->GetNumJoints()) {
      CMatrix inverseBind;
      if (inverseBind.Inverse(m_data->GetBindMatrix(joint))) skinning.Multiply(inverseBind, m_matrices[joint]);
    }
    // The palette holds column-vector matrices, the transpose of the row-vector CMatrix.
    for (int row = 0; row < 4; ++row) {
      for (int column = 0; column < 4; ++column) s_pAnimationBuffer[joint].m[row][column] = skinning.m[column][row];
    }
  }
}

void Skeleton::Bind(const SkeletonData* data) {
  m_data = data;
  m_numJoints = 0;
  if (data == nullptr) return;
  const int count = data->GetNumJoints() < kMaxJoints ? data->GetNumJoints() : kMaxJoints;
  for (int joint = 0; joint < count; ++joint) {
    m_jointCrcs[joint] = data->GetJointId(joint);
    m_matrices[joint] = data->GetBindMatrix(joint);
  }
  m_numJoints = count;
}

int Skeleton::AddJoint(const char* name, const CMatrix& matrix) {
  if (m_numJoints >= kMaxJoints || name == nullptr) return -1;
  m_jointCrcs[m_numJoints] = ZQ::CRC32::CalcString(name);
  m_matrices[m_numJoints] = matrix;
  return m_numJoints++;
}

void Skeleton::SetJointMatrix(int joint, const CMatrix& matrix) {
  if (joint >= 0 && joint < m_numJoints) m_matrices[joint] = matrix;
}

int Skeleton::FindJoint(uint32_t nameCrc) const {
  for (int joint = 0; joint < m_numJoints; ++joint) {
    if (m_jointCrcs[joint] == nameCrc) return joint;
  }
  return -1;
}

int Skeleton::FindJoint(const char* name) const { return name != nullptr ? FindJoint(ZQ::CRC32::CalcString(name)) : -1; }

}  // namespace ORVO::Character
