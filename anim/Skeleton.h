#pragma once
// Runtime skeletons of characters: joints named by the CRC-32 of their names, with
// their current model-space matrices in the animation library's Y-up frame. Binding
// to skeleton data (anim/SkeletonData.h) fills the joints with the data's bind pose;
// a skeleton bound to nothing has none.
//
// The skinning-matrix buffer the skeletons write each character's blended joint
// matrices into before its meshes are drawn is published once, at the first
// Startup, as "ZQGLAnimationBuffer": the skinned render methods' palette. It lives
// for the whole run. Main thread only.

#include <cstdint>

#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "gfxlib/SkinPosMatricesOut.h"

namespace ORVO::Character {

class SkeletonData;

class Skeleton {
 public:
  static constexpr int kAnimationBufferMatrices = static_cast<int>(kSkinPaletteMatrices);

  // One matrix as the skinned render methods read it: 4x4 big-endian floats in
  // column-vector form (the translation in column 3, the transpose of a CMatrix),
  // element [row][column] at byte 16 row + 4 column.
  struct AnimationMatrix {
    kestrel::be_f32 m[4][4];
  };
  static_assert(sizeof(AnimationMatrix) == 64);

  // Creates the animation buffer (every matrix the identity) and publishes it, once;
  // without memory nothing is published and a model binding it is refused.
  static void Startup();
  // Level end: forgets the level's skeleton data.
  static void Shutdown();

  static AnimationMatrix* s_pAnimationBuffer;  // kAnimationBufferMatrices, console memory

  static constexpr int kMaxJoints = 80;

  // A set of joints that plays its own animation (a character's lower and upper
  // body). Built once from a skeleton; the index names it to the choreographer.
  class Partition {
   public:
    void Initialize(const Skeleton& skeleton, int index, bool enabled);
    bool IsInitialized() const { return m_skeleton != nullptr; }
    int GetIndex() const { return m_index; }
    // Every joint of the skeleton.
    void SetAll();
    // Adds the named joint; a name the skeleton lacks adds nothing.
    void AddJoint(const char* name);
    // The joints the other partition does not hold.
    void SetAsInverseOf(const Partition& other);
    bool Contains(int joint) const { return joint >= 0 && joint < kMaxJoints && m_joints[joint]; }
    // Forgets the skeleton and every joint: not initialised.
    void Clear() { *this = Partition{}; }

   private:
    const Skeleton* m_skeleton = nullptr;
    int m_index = -1;
    bool m_enabled = false;
    bool m_joints[kMaxJoints] = {};
  };

  // Replaces the joints by the data's, in the bind pose; null leaves no joints.
  void Bind(const SkeletonData* data);
  const SkeletonData* GetData() const { return m_data; }

  // Appends a joint (as binding does); -1 when the skeleton is full.
  int AddJoint(const char* name, const CMatrix& matrix);
  void SetJointMatrix(int joint, const CMatrix& matrix);
  // The joint index of a name CRC or a name; -1 when absent.
  int FindJoint(uint32_t nameCrc) const;
  int FindJoint(const char* name) const;
  // The joints' current matrices; null for a skeleton without joints.
  const CMatrix* GetMatrices() const { return m_numJoints > 0 ? m_matrices : nullptr; }
  int GetNumJoints() const { return m_numJoints; }
  // One joint's current matrix; null for an index outside the joints.
  const CMatrix* GetMatrix(int joint) const {
    return joint >= 0 && joint < m_numJoints ? &m_matrices[joint] : nullptr;
  }
  // Writes each joint's skinning matrix (the inverse of its bind matrix times its
  // current matrix; the current matrix for a joint without skeleton data) into the
  // animation buffer, slot = joint index, before the character's meshes are drawn.
  // In the bind pose every slot is the identity. Nothing without the buffer.
  void PrepForSkinning() const;
  // The joints the animation evaluates: a copy of the chosen partition kept in the
  // skeleton's own slot, or every joint (null) as after construction.
  void SetActivePartition(const Partition* partition);
  const Partition* GetActivePartition() const { return m_partitionActive ? &m_partition : nullptr; }

  // The uniform scale its owner gives it (1.0 at construction).
  float GetScale() const { return m_scale; }
  void SetScale(float scale) { m_scale = scale; }

 private:
  const SkeletonData* m_data = nullptr;
  float m_scale = 1.0f;
  Partition m_partition;
  bool m_partitionActive = false;
  int m_numJoints = 0;
  uint32_t m_jointCrcs[kMaxJoints] = {};
  CMatrix m_matrices[kMaxJoints];
};

}  // namespace ORVO::Character
