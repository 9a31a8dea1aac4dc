#include "anim/TaskFactory.h"

namespace ORVO::Anim::Pose {

void TaskFactory::InitClass() {}
void TaskFactory::Shutdown() {}
bool TaskFactory::ControlExists(uint32_t, uint32_t) { return false; }

}  // namespace ORVO::Anim::Pose
