#pragma once
// Skeleton data: the shared description of one kind of skeleton, its joints with
// names, ids, parents and inverse bind matrices, as a serialised image carried by
// level resources (big-endian, pointers as offsets from the image start):
//   0   u32 reference count          4  u32 class slot
//   8   u16 joint count n (1 to 80)  10 u16 padding
//   12  n offsets of joint records, in joint order
// A joint record (88 bytes): the inverse bind matrix (16 floats, row-major, row
// vectors), name offset, name length, joint id (CRC-32 of the name), parent index
// (negative: none; always below the joint's own index), still-pose rotation and
// translation channel offsets.
//
// The image is read as it stands. Its joints give a skeleton its bind pose: each
// joint's model-space matrix is the inverse of its inverse bind matrix. Loading the
// same image again gives the same object; the objects live until Reset at level end
// (the images belong to the level's resources). Main thread only.

#include <cstdint>

#include "core/CMatrix.h"
#include "core/ClassAllocation.h"

namespace ORVO::Character {

class SkeletonData {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr int kMaxJoints = 80;
  static constexpr uint32_t kHeaderSize = 12;
  static constexpr uint32_t kJointSize = 88;

  // The skeleton data of an image of `size` bytes; null, with a message naming the
  // image, when its joint count, a joint offset or a parent index is out of range or
  // an inverse bind matrix cannot be inverted.
  static const SkeletonData* Load(const void* image, uint32_t size, const char* name = "skeleton");
  // Forgets and frees every loaded skeleton data.
  static void Reset();

  int GetNumJoints() const { return m_numJoints; }
  uint32_t GetJointId(int joint) const;
  int GetParent(int joint) const;
  // The joint's model-space matrix in the bind pose.
  const CMatrix& GetBindMatrix(int joint) const { return m_bindMatrices[joint]; }
  // The index of the first joint with the id, or of the name's CRC-32; -1 when none
  // (and for a null or empty name).
  int FindJoint(uint32_t id) const;
  int FindJoint(const char* name) const;
  const void* GetImage() const { return m_image; }

 private:
  SkeletonData() = default;
  const uint8_t* JointRecord(int joint) const;

  const uint8_t* m_image = nullptr;
  int m_numJoints = 0;
  SkeletonData* m_next = nullptr;
  CMatrix m_bindMatrices[kMaxJoints];

  static SkeletonData* s_loaded;
};

}  // namespace ORVO::Character
