#pragma once
// The joint blend of the locomotion planners: two clip poses cross-faded joint by
// joint, rotations along the shorter arc and normalised, translations linearly.

#include "anim/Task.h"

namespace ORVO::Anim::Pose {
class Mask;
}
namespace ORVO::Character {
class Skeleton;
}

// out = from + weight (out - from) on the mask's joints (every joint of the count for
// none); other joints keep out's values.
void BlendJointsTowards(float* out, const float* from, float weight, int joints, const ORVO::Anim::Pose::Mask* mask);

// Task a at timeA into the pose, task b at timeB, blended from b towards a by the
// weight on the current choreographer's mask (every joint of the skeleton without
// one).
void PerformBlend(const ORVO::Anim::Pose::TaskPointer& a, float timeA, const ORVO::Anim::Pose::TaskPointer& b,
                  float timeB, float weight, ORVO::Character::Skeleton* skeleton, float* pose);
