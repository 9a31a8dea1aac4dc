#include "anim/Choreographer.h"

namespace ORVO::Anim::Pose {

void Choreographer::EvalPose(float, CVector3& rootDelta, float& rootRotationDelta) {
  rootDelta = CVector3(0.0f, 0.0f, 0.0f);
  rootRotationDelta = 0.0f;
}

}  // namespace ORVO::Anim::Pose
