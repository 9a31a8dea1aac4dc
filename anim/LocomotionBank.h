#pragma once
// Locomotion animation banks. Class lifecycle steps run by start-up, the level load,
// restart and shutdown. The class keeps no class-wide state, so each step has
// nothing to create, clear or free.

#include <cstdint>

namespace LOCOMOTION {
// Classes of the standing poses a clip starts from or ends in.
enum CORE_POSE : int32_t { CP_STAND_LOW = 0, CP_STAND_HIGH = 1, CP_MOVING = 2, CP_OTHER = 3 };
}  // namespace LOCOMOTION

class LocomotionBank {
 public:
  static void Shutdown();
  // Whether the core-pose value belongs to the class: 21 low standing, 51 high
  // standing, 721 and 722 the moving cycle; no value belongs to CP_OTHER.
  static bool IsValidLocomotionCorePoseCRC(uint32_t value, LOCOMOTION::CORE_POSE poseClass);
};
