/*
 * Fills a pose for a blend even where it has no task, taking the still pose from the current
 * choreographer's skeleton.
 */
#include "anim/BlendSupport.h"

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"

namespace ORVO::Anim::Pose {

void EvaluateInto(const TaskPointer& task, float dt, float* pose) {
  if (task) {
    task->Evaluate(dt, pose);
    return;
  }
  // A null pose asks for time only, and a missing task has no time to advance.
  if (pose == nullptr) return;
  Choreographer* choreographer = Choreographer::Current();
  const ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  if (skeleton != nullptr) skeleton->GetStillPose(pose, choreographer->GetBoneMask());
}

void SetCurrentStillPose() {
  Choreographer* choreographer = Choreographer::Current();
  ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  if (skeleton != nullptr) skeleton->SetStillPose(nullptr);
}

}  // namespace ORVO::Anim::Pose
