#pragma once
// The pose blend shared by blends, transitions and the choreographer's partition
// fades. Blending joint record a toward record b by weight w (0 keeps a, 1 gives b):
//   rotation: d = a . b (four components); q = a + w (b - a) when d > 0, else
//             q = a - w (b + a) (b taken in a's hemisphere); then q / |q|;
//   translation x, y, z: a + w (b - a).
// Scale and the fourth translation float are not blended. The joint set of a blend is
// the current choreographer's joint mask (its walk), or without a mask every joint of
// the current choreographer's skeleton (none without a current choreographer).

#include "anim/Choreographer.h"
#include "anim/data/PoseBuffer.h"

namespace ORVO::Anim::Pose {

// Writes the blend of a toward b into out's rotation and translation; out may be a or
// b.
void BlendJoint(float* out, const float* a, const float* b, float w);
// Blends pose a toward pose b by w, in place in a, over the current joint set.
void BlendPose(float* a, const float* b, float w);

// Calls visit(joint) for each joint of the current joint set.
template <typename Visit>
void ForEachCurrentJoint(Visit&& visit) {
  Choreographer* choreographer = Choreographer::Current();
  if (choreographer == nullptr) return;
  if (const Mask* mask = choreographer->GetBoneMask()) {
    mask->ForEach(visit);
    return;
  }
  const ORVO::Character::Skeleton* skeleton = choreographer->GetSkeleton();
  int count = skeleton != nullptr ? skeleton->GetNumJoints() : 0;
  if (count > ORVO::Character::kMaxPoseJoints) count = ORVO::Character::kMaxPoseJoints;
  for (int joint = 0; joint < count; ++joint) visit(joint);
}

}  // namespace ORVO::Anim::Pose
