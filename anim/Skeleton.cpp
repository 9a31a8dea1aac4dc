#include "anim/Skeleton.h"

namespace ORVO::Character {

void Skeleton::Startup() {}
void Skeleton::Shutdown() {}

}  // namespace ORVO::Character
