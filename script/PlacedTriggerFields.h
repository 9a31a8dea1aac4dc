#pragma once
// The field ids of a "PlacedTrigger" record of the level resource stream: one placed
// script object, shared by its reader (script/PlacedTriggers.h) and the level writer
// in tools/. Field ids are the CRC-32 of the field's name. Header only.
//
// Besides the fields below a record carries its trigger's properties: a one-word field
// (an integer, a float or an id) is a 32-bit property, a text field a text property
// and an integer-array field a list property.

#include <cstdint>

namespace PlacedTriggerField {
constexpr uint32_t kScript = 0x1B2D820C;    // "Script": text, the name of the script class
constexpr uint32_t kName = 0xFE11D138;      // "Name": text, the trigger's name
constexpr uint32_t kPosition = 0xBF5A86A3;  // "Position": three floats, world units
constexpr uint32_t kHeading = 0xCD09065D;   // "Heading": a float, radians about the world Z axis
}  // namespace PlacedTriggerField
