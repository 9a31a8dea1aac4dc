/*
 * Forwards a joint lookup to the host's skeleton, answering null without one.
 */
#include "render/ISkinnedRenderNodeHost.h"

#include "anim/Skeleton.h"

const CMatrix* ISkinnedRenderNodeHost::GetSkeletonMatrix(int joint) {
  const ORVO::Character::Skeleton* skeleton = GetSkeleton();
  return skeleton != nullptr ? skeleton->GetMatrix(joint) : nullptr;
}
