/*
 * Prepares a serialised skeleton image in place and turns joint poses into skinning matrices. Load
 * keeps one result per image address, and Restore checks every joint up front because the queries
 * later follow the joint pointers without testing them. A pose, such as the one GetStillPose
 * writes, goes through SQTToGlobal and then GlobalToSkin. Pose, global and skin arrays are all
 * indexed by joint number, even under a mask, and joints outside the mask keep whatever their
 * entries held.
 */
#include "anim/data/SkeletonData.h"

#include <cmath>
#include <map>

#include "anim/data/Mask.h"
#include "anim/data/PoseBuffer.h"
#include "core/CRC32.h"

namespace ORVO::Character {

namespace Math {

void Multiply(CMatrix& out, const CMatrix& a, const CMatrix& b) {
  float result[4][4];
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // Row i of b meets column j of a, so with row vectors b's transform applies first and a's
      // second.
      result[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] + b.m[i][3] * a.m[3][j];
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out.m[i][j] = result[i][j];
  }
}

// SQTToGlobal and GlobalToSkin call through this pointer, so any replacement must keep Multiply's
// reversed argument order.
void (*MatrixMultiply)(CMatrix& out, const CMatrix& a, const CMatrix& b) = &Multiply;

}  // namespace Math

namespace {

// Image address -> the skeleton data restored there (null: the image was refused).
std::map<const void*, const SkeletonData*>& LoadedImages() {
  static std::map<const void*, const SkeletonData*> loaded;
  return loaded;
}

// What a restored skeleton's identity word holds: this object's console address.
constexpr char kSkeletonIdentity[] = "ORVO::Character::SkeletonData";

// Calls visit(joint) for every joint below count: all of them without a mask, the
// mask's walk with one (a mask built on a larger skeleton reaches no further).
template <typename Visit>
void ForEachJoint(const ORVO::Anim::Pose::Mask* mask, int count, Visit&& visit) {
  if (mask == nullptr) {
    for (int joint = 0; joint < count; ++joint) visit(joint);
    return;
  }
  mask->ForEach([&](int joint) {
    if (joint < count) visit(joint);
  });
}

}  // namespace

// Each of the first three rows is a rotated axis times its own scale, so scaling happens before
// rotation. The quaternion must be unit length, as nothing here normalises it. For a quarter turn
// about z (0, 0, 0.707, 0.707) with x scale 2, row 0 becomes (0, 2, 0).
void PoseRecordToMatrix(const float* record, CMatrix& local) {
  const float* s = record + kPoseScale;
  const float x = record[kPoseRotation], y = record[kPoseRotation + 1], z = record[kPoseRotation + 2],
              w = record[kPoseRotation + 3];
  const float* t = record + kPoseTranslation;
  local.m[0][0] = s[0] * (1.0f - 2.0f * (y * y + z * z));
  local.m[0][1] = s[0] * (2.0f * (x * y + w * z));
  local.m[0][2] = s[0] * (2.0f * (x * z - w * y));
  local.m[0][3] = 0.0f;
  local.m[1][0] = s[1] * (2.0f * (x * y - w * z));
  local.m[1][1] = s[1] * (1.0f - 2.0f * (x * x + z * z));
  local.m[1][2] = s[1] * (2.0f * (y * z + w * x));
  local.m[1][3] = 0.0f;
  local.m[2][0] = s[2] * (2.0f * (x * z + w * y));
  local.m[2][1] = s[2] * (2.0f * (y * z - w * x));
  local.m[2][2] = s[2] * (1.0f - 2.0f * (x * x + y * y));
  local.m[2][3] = 0.0f;
  local.m[3][0] = t[0];
  local.m[3][1] = t[1];
  local.m[3][2] = t[2];
  local.m[3][3] = 1.0f;
}

void MatrixToQuaternion(const CMatrix& matrix, float* q) {
  float m[3][3];
  for (int row = 0; row < 3; ++row) {
    const float length = std::sqrt(matrix.m[row][0] * matrix.m[row][0] + matrix.m[row][1] * matrix.m[row][1] +
                                   matrix.m[row][2] * matrix.m[row][2]);
    // Dividing by the row length removes the scale; a row of zero length stays zero instead of
    // dividing by zero.
    for (int column = 0; column < 3; ++column) m[row][column] = length > 0.0f ? matrix.m[row][column] / length : 0.0f;
  }
  // The matrix a quaternion builds here is the transpose of the usual rotation
  // matrix, so the usual extraction reads it transposed.
  const float trace = m[0][0] + m[1][1] + m[2][2];
  // In each branch s is four times the component taken as 0.25 * s, and the branches pick one that
  // is not near zero, which keeps the divisions stable. A quarter turn about z has trace 1, so s
  // is 2.828 and both w and z come out as 0.707.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q[3] = 0.25f * s;
    q[0] = (m[1][2] - m[2][1]) / s;
    q[1] = (m[2][0] - m[0][2]) / s;
    q[2] = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    // A half turn about x has the diagonal (1, -1, -1) and trace -1, so w is 0 and cannot be the
    // divisor; here s is 4 and x is 1.
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
    q[3] = (m[1][2] - m[2][1]) / s;
    q[0] = 0.25f * s;
    q[1] = (m[1][0] + m[0][1]) / s;
    q[2] = (m[2][0] + m[0][2]) / s;
  } else if (m[1][1] > m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
    q[3] = (m[2][0] - m[0][2]) / s;
    q[0] = (m[1][0] + m[0][1]) / s;
    q[1] = 0.25f * s;
    q[2] = (m[2][1] + m[1][2]) / s;
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
    q[3] = (m[0][1] - m[1][0]) / s;
    q[0] = (m[2][0] + m[0][2]) / s;
    q[1] = (m[2][1] + m[1][2]) / s;
    q[2] = 0.25f * s;
  }
}

// ---- Loading

const SkeletonData* SkeletonData::Load(void* image, uint32_t size, const char* name) {
  if (image == nullptr) return nullptr;
  auto& loaded = LoadedImages();
  const auto found = loaded.find(image);
  // A remembered null is returned too, so a refused image is not tried again. Restoring twice
  // would be wrong in any case, because the first pass has already replaced offsets in the image
  // with pointers.
  if (found != loaded.end()) return found->second;
  const SkeletonData* data = Restore(image, size, name);
  loaded.emplace(image, data);
  return data;
}

// Must run before image memory is reused: the address is the only key, so a new image at an old
// address would get the old result.
void SkeletonData::Reset() { LoadedImages().clear(); }

const SkeletonData* SkeletonData::Restore(void* image, uint32_t size, const char* name) {
  Serialize::In in(image, size, name);
  if (!in) return nullptr;
  if (size < sizeof(SkeletonData)) {
    in.Fail("a skeleton of %u bytes has no header", size);
    return nullptr;
  }
  auto* data = static_cast<SkeletonData*>(image);
  const uint32_t count = data->n;
  if (count < 1 || count > static_cast<uint32_t>(kMaxJoints)) {
    in.Fail("a skeleton of %u joints (1 to %d)", count, kMaxJoints);
    return nullptr;
  }
  // The count is checked first because OwnRegion subtracts one from an unsigned value, which would
  // wrap at 0. The region also covers the pointer table: 3 joints need 12 + 12 = 24 bytes and get
  // 16 + 88 * 2 = 192.
  in.start(image, OwnRegion(count));
  if (!in) return nullptr;
  data->referenceCount = 0;
  data->identity = kestrel::ToConsole(kSkeletonIdentity);
  const Joint* restored[kMaxJoints] = {};
  for (uint32_t j = 0; j < count; ++j) {
    kestrel::ConsolePtr<Joint>& slot = data->joints()[j];
    const Serialize::In::Target target = in.RestoreBlock(&slot, kJointBytes, 4);
    if (target == Serialize::In::Target::Null) {
      in.Fail("joint %u has no record", j);
      return nullptr;
    }
    if (target != Serialize::In::Target::New && target != Serialize::In::Target::Old) return nullptr;
    Joint& joint = *slot.get();
    // Joints may share a record. Only a new one has its name and channels restored, since a second
    // pass would take finished pointers for offsets.
    if (target == Serialize::In::Target::Old) {
      // A record reached again must be one restored for an earlier joint.
      bool earlier = false;
      for (uint32_t i = 0; i < j; ++i) earlier = earlier || restored[i] == &joint;
      if (!earlier) {
        in.Fail("joint %u's record lies inside the skeleton's own region or another record", j);
        return nullptr;
      }
    } else if (!(in >> joint.name >> joint.rotation >> joint.translation)) {
      return nullptr;
    }
    restored[j] = &joint;
    // SQTToGlobal relies on this when it reads a parent's matrix while walking upwards. Joint 5
    // may have parent 4 but not 5, and joint 0 must have a negative parent.
    if (static_cast<int32_t>(joint.parent) >= static_cast<int32_t>(j)) {
      in.Fail("joint %u's parent %d is not an earlier joint", j, static_cast<int32_t>(joint.parent));
      return nullptr;
    }
    if (!joint.rotation || !joint.translation) {
      in.Fail("joint %u has no still-pose %s channel", j, !joint.rotation ? "rotation" : "translation");
      return nullptr;
    }
    if (!joint.rotation->base.HoldsKeys(1) || !joint.translation->base.HoldsKeys(1)) {
      in.Fail("joint %u's still-pose channels hold no key", j);
      return nullptr;
    }
  }
  return in ? data : nullptr;
}

// ---- Queries

int SkeletonData::FindJoint(uint32_t id) const {
  for (int joint = 0; joint < GetNumJoints(); ++joint) {
    if (GetJointId(joint) == id) return joint;
  }
  return -1;
}

int SkeletonData::FindJoint(const char* name) const {
  if (name == nullptr || name[0] == '\0') return -1;
  return FindJoint(ZQ::CRC32::CalcString(name));
}

// ---- Poses and matrices

void SkeletonData::GetStillPose(float* pose, const ORVO::Anim::Pose::Mask* mask) const {
  const EvaluatorTimestamp start;
  ForEachJoint(mask, GetNumJoints(), [&](int j) {
    float* record = PoseJoint(pose, j);
    record[0] = record[1] = record[2] = record[3] = 1.0f;
    const Joint& joint = GetJoint(j);
    joint.rotation->base.Evaluate(start, record + kPoseRotation);
    // The vector channels write a fourth float of 1.0, so a record needs room for one float after
    // the translation's z.
    joint.translation->base.Evaluate(start, record + kPoseTranslation);
  });
}

void SkeletonData::SQTToGlobal(const float* pose, CMatrix* globals, const ORVO::Anim::Pose::Mask* mask) const {
  ForEachJoint(mask, GetNumJoints(), [&](int j) {
    const float* record = PoseJoint(pose, j);
    CMatrix local;
    if (j == 0) {
      local = CMatrix(true);
      local.m[0][0] = record[kPoseScale];
      local.m[1][1] = record[kPoseScale + 1];
      local.m[2][2] = record[kPoseScale + 2];
    } else {
      PoseRecordToMatrix(record, local);
    }
    const int parent = GetParent(j);
    if (parent >= 0) {
      // The parent's matrix must already be final, which ascending order ensures when there is no
      // mask. With a root scale of (2, 1, 1), a child of the root translated by (3, 0, 0) lands at
      // (6, 0, 0).
      Math::MatrixMultiply(globals[j], globals[parent], local);
    } else {
      globals[j] = local;
    }
  });
}

void SkeletonData::GlobalToSkin(const CMatrix* globals, kestrel::be_f32 (*skin)[16],
                                const ORVO::Anim::Pose::Mask* mask) const {
  ForEachJoint(mask, GetNumJoints(), [&](int j) {
    const CMatrix inverseBind = GetJoint(j).inverseBind.Get();
    CMatrix product;
    Math::MatrixMultiply(product, globals[j], inverseBind);
    for (int row = 0; row < 4; ++row) {
      // Swapping the indices transposes the product, so the translation in its row 3 lands in
      // elements 3, 7 and 11.
      for (int column = 0; column < 4; ++column) skin[j][4 * row + column] = product.m[column][row];
    }
  });
}

}  // namespace ORVO::Character
