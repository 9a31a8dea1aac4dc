#pragma once
// Builds the property record (tools/writers/PropertyDataWriter.h) of one placed script
// object of the level, a trigger of its table (field ids in
// scriptobjects/PlacedTriggerFields.h):
//   scriptobject NAME CLASS X Y Z HEADING [FIELD=KIND:VALUE ...]
//       an object of the script class CLASS (ICSPoint, MMGPoint, PlayerICSPoint,
//       CreativeRigPoint)
//       placed at (X, Y, Z) facing HEADING degrees about the world Z axis. Each
//       FIELD (a name, whose CRC-32 is the field id, or a 0x hex id) is a property:
//         int:N      a 32-bit integer (1 and 0 for the yes/no properties)
//         float:X    a 32-bit float
//         id:NAME    the CRC-32 of the name
//         text:WORD  a text (a file name, say)
//         named:ID   a text whose CRC-32 is the number ID (decimal or 0x hex), NAME
//                    followed by letters chosen for it (for records found by the
//                    CRC-32 of a text field)
//       The logic objects and level-flow triggers name their fields by their own
//       names (tools/writers/LogicTriggerFieldNames.h). A text on the field Name
//       renames the record.
//         list:A,B   a list of up to 8 words, each a number (decimal or 0x hex) or a
//                    name (its CRC-32)
//   A rig point (CreativeRigPoint, ICSPoint) must name its rig type with a text on
//   the field RuntimeRig (ai/rigs/CreativeRigPointFields.h).
//   In a level source a word properties=FILE stands for the FIELD=KIND:VALUE words
//   of the file, one a line (the level writer reads it; '#' starts a comment).

#include <string>
#include <vector>

#include "tools/writers/PropertyDataWriter.h"

namespace kestrel::tools {

// The property record of a `scriptobject` line's words after NAME CLASS (its fields
// named by their 0x hex ids). A CLASS written PREFIX0xKEY (the prefix may be empty)
// names a class the reader knows by its key alone. False with `error` naming the word
// it cannot use.
bool MakePlacedObjectRecord(const std::string& name, const std::string& scriptClass,
                            const std::vector<std::string>& words, PropertyRecordSource& property, std::string& error);

}  // namespace kestrel::tools
