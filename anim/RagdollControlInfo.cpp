#include "anim/RagdollControlInfo.h"

namespace ORVO::Anim::Control {

void RagdollControlInfo::InitClass() {}
void RagdollControlInfo::Shutdown() {}

}  // namespace ORVO::Anim::Control
