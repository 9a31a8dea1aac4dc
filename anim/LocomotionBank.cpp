#include "anim/LocomotionBank.h"

void LocomotionBank::Shutdown() {}
