#include "anim/Skeleton.h"

#include "core/CRC32.h"

namespace ORVO::Character {

void Skeleton::Startup() {}
void Skeleton::Shutdown() {}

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
