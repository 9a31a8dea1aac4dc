#pragma once
// The check a level's placed weapon upgrade stations pass before the level is
// written: the weapon modifier a station names must be one of the level's weapon
// modifiers, and the weapon it belongs to one of the level's first-person weapons, so a
// name mistyped in a level source is refused with its line instead of giving a
// station that never offers anything.

#include <string>

#include "tools/writers/LevelStreamWriter.h"
#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// What is wrong with the record when it is a weapon upgrade station; "" when it is
// sound or another class.
std::string UpgradeStationFault(const PropertyRecordSource& record, const LevelStreamDescription& stream);

}  // namespace kestrel::tools
