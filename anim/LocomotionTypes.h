#pragma once
// The classifications of the locomotion clips (anim/LocomotionBank.h) that the
// planners search the bank by. The values are the ones the planners and the clip
// table use.

#include <cstdint>

namespace LOCOMOTION {

enum LOCOMOTION_TYPE : int32_t {
  LT_NONE = 0,
  LT_TURN = 1,               // pivot turn on the spot
  LT_LINEAR_START = 2,       // turn that enters motion
  LT_LINEAR_END = 3,         // turn that leaves motion
  LT_MOVE = 4,               // forward motion cycle
  LT_MOVE_PHASE_ADJUST = 5,  // forward motion that shifts the foot phase
  LT_ENTRY = 6,
  LT_EXIT = 7,
  LT_STEP = 8,
};

enum MOTION_SPEED : int32_t { MS_SPRINT = 0, MS_FAST_RUN = 1, MS_RUN = 2, MS_WALK = 3, MS_SLOW_WALK = 4 };

enum TURN_DIRECTION : int32_t { TD_LEFT = 0, TD_RIGHT = 1 };  // left: counter-clockwise from above

enum TURN_ANGLE : int32_t { TA_QUARTER = 0, TA_HALF = 1 };  // quarter: the angle the clip measures

// Classes of the standing poses a clip starts from or ends in: low standing accepts
// the core-pose value 21, high standing 51, the moving cycle 721 and 722. Searches
// treat CP_OTHER as CP_STAND_HIGH.
enum CORE_POSE : int32_t { CP_STAND_LOW = 0, CP_STAND_HIGH = 1, CP_MOVING = 2, CP_OTHER = 3 };

enum STEP_TYPE : int32_t {
  ST_FORWARD = 0,
  ST_BACKWARD = 1,
  ST_SIDE_LEFT = 2,
  ST_SIDE_RIGHT = 3,
  ST_TURN_LEFT = 4,
  ST_TURN_RIGHT = 5,
};

enum AIM_DIRECTION : int32_t {
  AD_NONE = 0,
  AD_FORWARD = 1,
  AD_BACKWARD = 2,
  AD_LEFT = 3,
  AD_RIGHT = 4,
  AD_FORWARD_OR_NONE = 5,
};

// What a clip is, as the clip table registers it and the bank's searches ask: its type,
// speed, turn direction and angle, core pose and step.
struct Classification {
  LOCOMOTION_TYPE type = LT_NONE;
  MOTION_SPEED speed = MS_RUN;
  TURN_DIRECTION direction = TD_LEFT;
  TURN_ANGLE angle = TA_QUARTER;
  CORE_POSE pose = CP_MOVING;
  STEP_TYPE step = ST_FORWARD;
};

// The core-pose value of the moving cycle that planners leave a soldier in.
inline constexpr uint32_t kMovingCorePose = 722;
// The core-pose value of standing upright (the high standing class), where a soldier
// starts from and stops in.
inline constexpr uint32_t kHighStandingCorePose = 51;

}  // namespace LOCOMOTION
