#pragma once
// A character's runtime skeleton: the skeleton data it is bound to
// (anim/data/SkeletonData.h), the global matrices of its joints in the character's own
// space (row vectors, a joint's local matrix times its parent's global matrix), a
// uniform scale (1.0 at construction) and an optional restricting partition. The
// choreographer stores each frame's pose into it (StorePose); just before a skinned
// mesh draws, PrepForSkinning turns the global matrices into skinning matrices in the
// one process-wide buffer the skinned render methods bind to by the name
// "ZQGLAnimationBuffer": every skinned draw sees its own skeleton's matrices there.
//
// With a restricting partition, work done without a joint mask (storing poses, still
// poses, skinning) touches only its joints, and asking for a joint's matrix outside it
// adds the joint to it. The skeleton installs a partition as restricting by copying it
// into its own partition (SetActivePartition).
//
// Skeletons built joint by joint (AddJoint, without data: tests and tools) hold the
// matrices set for them and skin with them as they stand.
//
// The skinning buffer is made and published at the first Startup (or Load) and stays
// published for the run: models loaded later bind to it. Main thread only.

#include <cstdint>

#include "anim/data/Mask.h"
#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "gfxlib/SkinPosMatricesOut.h"
#include "world/IHitBoxSkeleton.h"

namespace ORVO::Character {

class SkeletonData;

class Skeleton final : public Physics::Character::IHitBoxSkeleton {
 public:
  static constexpr int kAnimationBufferMatrices = static_cast<int>(kSkinPaletteMatrices);
  static constexpr int kMaxJoints = 80;

  // One skinning matrix as the skinned render methods read it: the transpose of the
  // row-vector matrix (inverse bind x global), big-endian, element [row][column] at
  // byte 16 row + 4 column.
  struct AnimationMatrix {
    kestrel::be_f32 m[4][4];
  };
  static_assert(sizeof(AnimationMatrix) == 64);

  // Level start: makes and publishes the skinning buffer (every matrix the identity)
  // when it is not, and clears the current partition.
  static void Startup();
  // Level end: forgets the level's skeleton data.
  static void Shutdown();
  // A skeleton image of a level resource: the buffer is made and published when it is
  // not, then the image is loaded (SkeletonData::Load).
  static const SkeletonData* Load(void* image, uint32_t size, const char* name);

  static AnimationMatrix* s_pAnimationBuffer;  // kAnimationBufferMatrices, console memory

  // A named part of a skeleton that the choreographer animates on its own: a joint
  // mask, an index (the choreographer orders partitions by it; 0 is the whole
  // skeleton) and a blend flag (the partition fades in and out).
  class Partition {
   public:
    void Initialize(const Skeleton& skeleton, int index, bool blend);
    bool Initialized() const { return m_data != nullptr; }
    bool IsInitialized() const { return Initialized(); }
    int GetIndex() const { return m_index; }
    bool GetBlend() const { return m_blend; }
    const ORVO::Anim::Pose::Mask& GetMask() const { return m_mask; }
    ORVO::Anim::Pose::Mask& GetMask() { return m_mask; }
    // Adds the named joint; a name the skeleton lacks adds nothing.
    void AddJoint(const char* name);
    void SetMask(const ORVO::Anim::Pose::Mask& mask) { m_mask = mask; }
    // The joints the other partition does not hold.
    void SetAsInverseOf(const Partition& other) { m_mask.SetAsInverseOf(other.m_mask); }
    // Every joint of the skeleton.
    void SetAll() { m_mask.SetAll(true); }
    bool Contains(int joint) const { return m_mask.Contains(joint); }
    // Forgets the skeleton and every joint: not initialised.
    void Clear() { *this = Partition{}; }

    // The partition the choreographer is evaluating; none outside its evaluation.
    static const Partition* GetCurrent();
    static void SetCurrent(const Partition* partition);

   private:
    const SkeletonData* m_data = nullptr;
    ORVO::Anim::Pose::Mask m_mask;
    int m_index = 0;
    bool m_blend = false;
  };

  Skeleton() = default;
  ~Skeleton();
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  // Replaces the joints by the data's, in the still pose (no restricting partition);
  // null leaves the skeleton without joints.
  void Bind(const SkeletonData* data);
  const SkeletonData* GetData() const { return m_data; }
  int GetNumJoints() const { return m_numJoints; }

  // The joint index of an id (CRC-32 of its name) or a name; -1 when absent.
  int FindJoint(uint32_t id) const;
  int FindJoint(const char* name) const;
  // The global matrix of the joint an attach-point name designates: the joint of that
  // name; for "lt_hand" and "rt_hand" without one, "JO_object_L" or "JO_object_R";
  // then "character_root"; null when none of them exists.
  const CMatrix* FindAttachPoint(const char* name) const;

  // A joint's global matrix, null for an index outside the joints. A restricting
  // partition that lacks the joint gains it. Nothing is computed.
  const CMatrix* GetMatrix(int joint) const;
  // The global matrices (null without joints); a restricting partition gains the
  // mask's joints it lacks (every joint for a null mask).
  const CMatrix* GetMatrices(const ORVO::Anim::Pose::Mask* mask = nullptr) const;
  // What the character's hit boxes ask (world/IHitBoxSkeleton.h).
  int FindHitBoxJoint(const char* name) const override { return FindJoint(name); }
  const CMatrix* GetHitBoxJointMatrices() const override { return GetMatrices(); }
  int GetHitBoxJointCount() const override { return GetNumJoints(); }
  // Stores a pose: joint 0's x, y and z scale in the caller's pose are multiplied by
  // the skeleton's scale (in place), then the pose becomes the global matrices of the
  // mask's joints (the restricting partition's for null; every joint without one).
  void StorePose(float* pose, const ORVO::Anim::Pose::Mask* mask = nullptr);
  // The still pose into the global matrices of the partition's joints (the
  // restricting partition's for null, else every joint).
  void SetStillPose(const Partition* partition = nullptr);
  // The still pose of the mask's joints (the restricting partition's for null) into a
  // pose.
  void GetStillPose(float* pose, const ORVO::Anim::Pose::Mask* mask = nullptr) const;
  // Writes the skinning matrices of the restricting partition's joints (every joint
  // without one) into the skinning buffer, slot = joint index. Nothing without the
  // buffer.
  void PrepForSkinning() const;

  // The restricting partition: a copy of the one given, kept in the skeleton's own
  // partition; null removes it.
  void SetActivePartition(const Partition* partition);
  const Partition* GetActivePartition() const { return m_restricting; }

  float GetScale() const { return m_scale; }
  void SetScale(float scale) { m_scale = scale; }

  // Skeletons without data: appends a joint named by its name's CRC-32 with a global
  // matrix; -1 when full (80 joints) or bound to data.
  int AddJoint(const char* name, const CMatrix& matrix);
  void SetJointMatrix(int joint, const CMatrix& matrix);

 private:
  // Joints of the mask (every joint for null) the restricting partition lacks are
  // added to it.
  void Grow(const ORVO::Anim::Pose::Mask* mask) const;
  const ORVO::Anim::Pose::Mask* RestrictingMask() const { return m_restricting ? &m_restricting->GetMask() : nullptr; }

  const SkeletonData* m_data = nullptr;
  CMatrix* m_globals = nullptr;  // m_numJoints matrices, console memory
  int m_numJoints = 0;
  Partition m_ownPartition;
  Partition* m_restricting = nullptr;
  float m_scale = 1.0f;
  uint32_t* m_addedIds = nullptr;  // the ids of joints added one by one
};

}  // namespace ORVO::Character
