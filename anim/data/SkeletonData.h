#pragma once
// Skeleton data: the shared description of one kind of skeleton (its joints with
// names, ids, parents, inverse bind matrices and still pose), an in-place serialised
// image carried by level resources (core/Serialize.h; big-endian, pointers as offsets
// from the image start until restored). The object is the image itself:
//   0   u32 reference count (0 once restored)   4  u32 identity (written at restore)
//   8   u16 joint count n (1 to 80)              10 u16 padding
//   12  n pointers to joint records, in joint order
// The restore takes the first 16 + 88 (n - 1) bytes as the skeleton's own region, so
// joint records lie at or after that offset. A joint record (88 bytes):
//   0   16 x f32 inverse bind matrix, row-major, row vectors (bind space to joint space)
//   64  name (Serialize::string), 72 u32 joint id (CRC-32 of the name)
//   76  i32 parent index (below the joint's own; negative: none; joint 0 is the root)
//   80  still-pose rotation channel, 84 still-pose translation channel (anim/Evaluator.h)
//
// Loading checks what the runtime relies on: the joint count, every record inside the
// image and restored once, each parent an earlier joint, both still-pose channels
// present and readable at key 0. A refused image gives null, with a message naming it.
// Loading an image again gives what the first load gave; Reset (level end) forgets
// them all, as the images go with the level. Main thread only.
//
// Matrices are row-major 4 x 4 floats used with row vectors (CMatrix): a joint's
// global matrix is its local matrix times its parent's global matrix.

#include <cstdint>

#include "anim/data/Evaluator.h"
#include "core/BigEndian.h"
#include "core/CMatrix.h"
#include "core/Serialize.h"
#include "platform/arena/ConsoleAddress.h"

namespace ORVO::Anim::Pose {
class Mask;
}

namespace ORVO::Character {

class SkeletonData {
 public:
  static constexpr int kMaxJoints = 80;
  static constexpr uint32_t kJointBytes = 88;
  static constexpr uint32_t OwnRegion(uint32_t joints) { return 16 + kJointBytes * (joints - 1); }

  struct Joint {
    Serialize::Matrix inverseBind;
    Serialize::string name;
    kestrel::be_u32 id;
    kestrel::be_i32 parent;
    kestrel::ConsolePtr<RotationEvaluator> rotation;
    kestrel::ConsolePtr<VectorEvaluator> translation;
  };

  // The skeleton data of an image of `size` bytes (console memory), restored the first
  // time the address is seen; null when refused.
  static const SkeletonData* Load(void* image, uint32_t size, const char* name = "skeleton");
  // Forgets every loaded image; destroys nothing.
  static void Reset();

  int GetNumJoints() const { return n; }
  const Joint& GetJoint(int joint) const { return *joints()[joint].get(); }
  uint32_t GetJointId(int joint) const { return GetJoint(joint).id; }
  int GetParent(int joint) const { return GetJoint(joint).parent; }
  const char* GetJointName(int joint) const { return GetJoint(joint).name.c_str(); }
  // The index of the first joint with the id, or of the name's CRC-32; -1 when none
  // (and for a null or empty name).
  int FindJoint(uint32_t id) const;
  int FindJoint(const char* name) const;

  // The still pose of every joint (mask null) or of the mask's joints: scale 1, the
  // still-pose channels read at key 0.
  void GetStillPose(float* pose, const ORVO::Anim::Pose::Mask* mask) const;
  // A pose into global matrices. Joint 0's matrix is its scale alone; every other
  // joint's local matrix (scale, rotation, translation) times its parent's global
  // matrix. With a mask, a parent outside it contributes the matrix it already has.
  void SQTToGlobal(const float* pose, CMatrix* globals, const ORVO::Anim::Pose::Mask* mask) const;
  // Global matrices into skinning matrices: the transpose of (inverse bind x global),
  // as the skinned render methods read them (big-endian, 16 floats each).
  void GlobalToSkin(const CMatrix* globals, kestrel::be_f32 (*skin)[16], const ORVO::Anim::Pose::Mask* mask) const;

  kestrel::be_u32 referenceCount;
  kestrel::be_u32 identity;
  kestrel::be_u16 n;
  kestrel::be_u16 padding;

 private:
  SkeletonData() = delete;
  kestrel::ConsolePtr<Joint>* joints() { return reinterpret_cast<kestrel::ConsolePtr<Joint>*>(this + 1); }
  const kestrel::ConsolePtr<Joint>* joints() const {
    return reinterpret_cast<const kestrel::ConsolePtr<Joint>*>(this + 1);
  }
  static const SkeletonData* Restore(void* image, uint32_t size, const char* name);
};
static_assert(sizeof(SkeletonData) == 12 && sizeof(SkeletonData::Joint) == 88);

// The matrix product the skeleton uses: out = b x a for (out, a, b), computed into a
// temporary, so out may be a or b. MatrixMultiply holds Multiply.
namespace Math {
void Multiply(CMatrix& out, const CMatrix& a, const CMatrix& b);
extern void (*MatrixMultiply)(CMatrix& out, const CMatrix& a, const CMatrix& b);
}  // namespace Math

// The local matrix of a pose record (scale, quaternion x, y, z, w, translation) as the
// skeleton builds it for every joint but the root.
void PoseRecordToMatrix(const float* record, CMatrix& local);
// The quaternion x, y, z, w whose matrix (as PoseRecordToMatrix builds it) is the
// rotation part of m (its axes taken as unit and square).
void MatrixToQuaternion(const CMatrix& m, float* q);

}  // namespace ORVO::Character
