/*
 * Cross-fades two clip poses in place: the output buffer already holds the pose to blend towards,
 * and the mix overwrites it joint by joint.
 */
#include "anim/LocomotionBlend.h"

#include <cmath>

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"
#include "anim/data/Mask.h"
#include "anim/data/PoseBuffer.h"

void BlendJointsTowards(float* out, const float* from, float weight, int joints, const ORVO::Anim::Pose::Mask* mask) {
  using ORVO::Character::kPoseRotation;
  using ORVO::Character::kPoseTranslation;
  for (int joint = 0; joint < joints; ++joint) {
    if (mask != nullptr && !mask->Contains(joint)) continue;
    float* to = ORVO::Character::PoseJoint(out, joint);
    const float* start = ORVO::Character::PoseJoint(from, joint);
    float* rotation = to + kPoseRotation;
    const float* startRotation = start + kPoseRotation;
    float dot = 0.0f;
    for (int c = 0; c < 4; ++c) dot += rotation[c] * startRotation[c];
    // A quaternion and its negative are the same rotation, so at a dot of -0.9 the target is
    // negated first to keep the mix on the shorter arc.
    const float sign = dot <= 0.0f ? -1.0f : 1.0f;
    float length = 0.0f;
    for (int c = 0; c < 4; ++c) {
      rotation[c] = startRotation[c] + weight * (sign * rotation[c] - startRotation[c]);
      length += rotation[c] * rotation[c];
    }
    length = std::sqrt(length);
    // A zero-length mix stays zero instead of being divided into NaNs.
    if (length > 0.0f) {
      for (int c = 0; c < 4; ++c) rotation[c] /= length;
    }
    // From 2 towards 6 at weight 0.25 gives 3; the weight is not clamped, so values outside 0 to 1
    // extrapolate.
    for (int c = 0; c < 3; ++c) {
      const float begin = start[kPoseTranslation + c];
      to[kPoseTranslation + c] = begin + weight * (to[kPoseTranslation + c] - begin);
    }
  }
}

void PerformBlend(const ORVO::Anim::Pose::TaskPointer& a, float timeA, const ORVO::Anim::Pose::TaskPointer& b,
                  float timeB, float weight, ORVO::Character::Skeleton* skeleton, float* pose) {
  // Evaluated straight into the output, so joints outside the mask keep this task's pose.
  a->DoEvalSpecific(timeA, timeA, pose, nullptr, nullptr);
  ORVO::Character::PoseBuffer other;
  b->DoEvalSpecific(timeB, timeB, other.data, nullptr, nullptr);
  ORVO::Anim::Pose::Choreographer* choreographer = ORVO::Anim::Pose::Choreographer::Current();
  const ORVO::Anim::Pose::Mask* mask = choreographer != nullptr ? choreographer->GetBoneMask() : nullptr;
  // Without a skeleton the joint count is 0 and the pose stays entirely a's.
  BlendJointsTowards(pose, other.data, weight, skeleton != nullptr ? skeleton->GetNumJoints() : 0, mask);
}
