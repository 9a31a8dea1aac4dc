#pragma once
// The field ids of a "PlacedCharacter" record of the level resource stream: one
// character the level places, shared by its reader (script/PlacedCharacters.h) and the
// level writer in tools/. Field ids are the CRC-32 of the field's name. Header only.
//
// Besides the three fields below, a record carries its placed object's properties, each
// a one-word field whose id is the property's (objects/SpawnNpc.h: "NpcType", the team,
// "ParachuteType", "OnDeathDrop").

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace PlacedCharacterField {
constexpr uint32_t kRole = NameCrc("Role");  // a number, see below
constexpr uint32_t kPosition = ResourceField::kPosition;  // three floats, world units
constexpr uint32_t kHeading = ResourceField::kHeading;  // a float, radians about the world Z axis

// What the record places.
constexpr int32_t kRoleSoldier = 1;      // a soldier made from the record as his trigger
constexpr int32_t kRolePlayerBody = 2;   // every local player's avatar body pair, of "NpcType"'s skin
}  // namespace PlacedCharacterField
