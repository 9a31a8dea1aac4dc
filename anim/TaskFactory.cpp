#include "anim/TaskFactory.h"

namespace ORVO::Anim::Pose {

void TaskFactory::InitClass() {}
void TaskFactory::Shutdown() {}

}  // namespace ORVO::Anim::Pose
