#include "anim/ReflexBoneMaskManager.h"

namespace ORVO::Anim::Pose {

void ReflexBoneMaskManager::Reset() {}
void ReflexBoneMaskManager::Shutdown() {}

}  // namespace ORVO::Anim::Pose
