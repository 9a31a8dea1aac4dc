// The level of detail a smart object draws at a camera distance: thresholds with
// hysteresis, the level count's limit, definitions without distances, and distances
// that are not numbers.

#include <gtest/gtest.h>

#include <limits>

#include "vehicles/SmartObjectLOD.h"

namespace smart_object_lod_test {

SmartObject::Definition Distances(float lod1, float lod2, float hysteresis, uint16_t count) {
  SmartObject::Definition definition;
  definition.lod1Distance = lod1;
  definition.lod2Distance = lod2;
  definition.lodHysteresis = hysteresis;
  definition.lodDistanceCount = count;
  return definition;
}

TEST(SmartObjectLODTest, LevelsFollowTheDistanceWithHysteresis) {
  const SmartObject::Definition lod = Distances(20.0f, 50.0f, 5.0f, 2);
  const SmartObject::Definition none = Distances(0.0f, 0.0f, 0.0f, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float subnormal = std::numeric_limits<float>::denorm_min();
  struct Case {
    const SmartObject::Definition* definition;
    int levels;
    int current;
    float distance;
    int expected;
  } cases[] = {
      {&lod, 3, 0, 30.0f, 1},   // past the first distance
      {&lod, 3, 1, 17.0f, 1},   // drawn at 1: held down to 20 - 5
      {&lod, 3, 1, 14.0f, 0},   // below the hysteresis
      {&lod, 3, 0, 17.0f, 0},   // not drawn at 1: no hold
      {&lod, 3, 1, 60.0f, 2},   // past the second distance
      {&lod, 3, 2, 46.0f, 2},   // drawn at 2: held down to 45
      {&lod, 3, 2, 44.0f, 1},
      {&lod, 2, 1, 60.0f, 1},   // two levels: never 2
      {&lod, 1, 0, 60.0f, 0},   // one level
      {&none, 3, 0, 0.5f, 2},   // no distances: the last level at any distance
      {&none, 3, 0, 0.0f, 0},
      {&lod, 3, 0, nan, 2},     // not a number: infinitely far
      {&lod, 3, 0, subnormal, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SmartObject::SelectLODLevel(*c.definition, c.levels, c.current, c.distance), c.expected)
        << c.levels << " levels, at " << c.current << ", distance " << c.distance;
  }
}

}  // namespace smart_object_lod_test
