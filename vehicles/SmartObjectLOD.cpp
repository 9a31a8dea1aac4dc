/*
 * Tests the distance against each level's start in rising level order, the last passed test
 * deciding the level.
 */
#include "vehicles/SmartObjectLOD.h"

#include <cmath>
#include <limits>

namespace SmartObject {

int SelectLODLevel(const Definition& definition, int levelCount, int current, float distance) {
  // NaN fails every comparison, so unchanged it would pick level 0.
  if (std::isnan(distance) || std::fpclassify(distance) == FP_SUBNORMAL) {
    distance = std::numeric_limits<float>::infinity();
  }
  const bool hasDistances = definition.lodDistanceCount != 0;
  const float lod1 = hasDistances ? definition.lod1Distance : 0.0f;
  const float lod2 = hasDistances ? definition.lod2Distance : 0.0f;
  const float hysteresis = definition.lodHysteresis;
  int level = 0;
  if (levelCount > 1) {
    if (distance > (current == 1 ? lod1 - hysteresis : lod1)) level = 1;
  }
  if (levelCount > 2) {
    // From level 2, start 50, hysteresis 5: 47 stays, 44 leaves.
    if (distance > (current == 2 ? lod2 - hysteresis : lod2)) level = 2;
  }
  return level;
}

}  // namespace SmartObject
