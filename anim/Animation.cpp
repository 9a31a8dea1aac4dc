#include "anim/Animation.h"

namespace ORVO::Character {

void Animation::Shutdown() {}

}  // namespace ORVO::Character
