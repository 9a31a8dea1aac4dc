#include "anim/BlendSupport.h"

#include "anim/Choreographer.h"
#include "anim/Skeleton.h"

namespace ORVO::Anim::Pose {

void SetCurrentStillPose() {
  Choreographer* choreographer = Choreographer::Current();
  ORVO::Character::Skeleton* skeleton = choreographer != nullptr ? choreographer->GetSkeleton() : nullptr;
  if (skeleton != nullptr) skeleton->SetStillPose(nullptr);
}

}  // namespace ORVO::Anim::Pose
