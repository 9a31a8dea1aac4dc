#include "anim/LocomotionBank.h"

void LocomotionBank::Shutdown() {}

bool LocomotionBank::IsValidLocomotionCorePoseCRC(uint32_t value, LOCOMOTION::CORE_POSE poseClass) {
  switch (poseClass) {
    case LOCOMOTION::CP_STAND_LOW: return value == 21;
    case LOCOMOTION::CP_STAND_HIGH: return value == 51;
    case LOCOMOTION::CP_MOVING: return value == 721 || value == 722;
    default: return false;
  }
}
