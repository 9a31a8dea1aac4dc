/*
 * Mixes two poses joint by joint, rotations by normalised linear blend and translations by plain
 * linear blend, leaving the result in the first pose.
 */
#include "anim/PoseBlend.h"

#include <cmath>

namespace ORVO::Anim::Pose {

using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;
using ORVO::Character::PoseJoint;

void BlendJoint(float* out, const float* a, const float* b, float w) {
  const float* qa = a + kPoseRotation;
  const float* qb = b + kPoseRotation;
  const float dot = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
  float q[4];
  // For a dot product of zero or less, b is negated, which is the same rotation reached the
  // shorter way; a weight of 1 then gives -b.
  for (int c = 0; c < 4; ++c) q[c] = dot > 0.0f ? qa[c] + w * (qb[c] - qa[c]) : qa[c] - w * (qb[c] + qa[c]);
  const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // Results wait in locals because BlendPose passes one record as both a and out.
  float t[3];
  for (int c = 0; c < 3; ++c) t[c] = a[kPoseTranslation + c] + w * (b[kPoseTranslation + c] - a[kPoseTranslation + c]);
  // Opposite quaternions blended half way cancel: the identity stands for them.
  for (int c = 0; c < 4; ++c) out[kPoseRotation + c] = length > 0.0f ? q[c] / length : (c == 3 ? 1.0f : 0.0f);
  for (int c = 0; c < 3; ++c) out[kPoseTranslation + c] = t[c];
}

void BlendPose(float* a, const float* b, float w) {
  ForEachCurrentJoint([&](int joint) {
    float* record = PoseJoint(a, joint);
    BlendJoint(record, record, PoseJoint(b, joint), w);
  });
}

}  // namespace ORVO::Anim::Pose
