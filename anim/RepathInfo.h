#pragma once
// A re-plan a locomotion planner asks the AI's locomotion action for: where the
// soldier is, the position object avoidance proposes, the end of the planned path, his
// heading and core pose. The action builds a new path and planner from it.

#include <cstdint>

#include "core/CVector3.h"

struct RepathInfo {
  CVector3 currentPosition{0.0f, 0.0f, 0.0f};
  CVector3 outputPosition{0.0f, 0.0f, 0.0f};
  CVector3 endPosition{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;  // radians
  uint32_t corePose = 0;
};
