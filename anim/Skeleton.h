#pragma once
// Runtime skeletons of characters: joints named by the CRC-32 of their names, with
// their current model-space matrices in the animation library's Y-up frame. Binding
// to skeleton data fills the joints; a skeleton bound to nothing has none.

#include <cstdint>

#include "core/CMatrix.h"

namespace ORVO::Character {

class Skeleton {
 public:
  static constexpr int kMaxJoints = 64;

  static void Startup();
  static void Shutdown();

  // Appends a joint (as binding does); -1 when the skeleton is full.
  int AddJoint(const char* name, const CMatrix& matrix);
  void SetJointMatrix(int joint, const CMatrix& matrix);
  // The joint index of a name CRC or a name; -1 when absent.
  int FindJoint(uint32_t nameCrc) const;
  int FindJoint(const char* name) const;
  // The joints' current matrices; null for a skeleton without joints.
  const CMatrix* GetMatrices() const { return m_numJoints > 0 ? m_matrices : nullptr; }
  int GetNumJoints() const { return m_numJoints; }

 private:
  int m_numJoints = 0;
  uint32_t m_jointCrcs[kMaxJoints] = {};
  CMatrix m_matrices[kMaxJoints];
};

}  // namespace ORVO::Character
