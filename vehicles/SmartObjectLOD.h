#pragma once
// The level of detail a smart object draws at a camera distance. Level 1 starts past
// the definition's first distance and level 2 past its second (both 0 when the
// definition announces no distances, so any distance above 0 takes the last level);
// the level the object draws now holds until the distance falls a hysteresis below
// its start, so an object at the border does not flicker between two meshes.

#include "vehicles/SmartObjectDefinition.h"

namespace SmartObject {

// The level (0 to levelCount - 1, at most 2) for the distance, with `current` the
// level drawn now. A not-a-number or subnormal distance counts as infinitely far.
int SelectLODLevel(const Definition& definition, int levelCount, int current, float distance);

}  // namespace SmartObject
