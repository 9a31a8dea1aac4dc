#pragma once
// A placed character's property record: one character the level places, a record of
// the property class "PlacedCharacter" in the level's property data, shared by its
// reader (script/services/PlacedCharacters.h) and the level writer in tools/. The record's name
// is the character's, its placement where he stands and which way he faces. Field ids
// are the CRC-32 of the field's name. Header only.
//
// Besides the role, a record carries its placed object's properties, each a one-word
// field whose id is the property's (objects/SpawnNpc.h: "NpcType", the team,
// "ParachuteType", "OnDeathDrop").

#include <cstdint>

#include "core/NameCrc.h"

namespace PlacedCharacterField {
// The property class of the records; its creation callback takes them.
constexpr const char* kClassName = "PlacedCharacter";
constexpr uint32_t kRole = NameCrc("Role");  // a number, see below

// What the record places.
constexpr int32_t kRoleSoldier = 1;      // a soldier made from the record as his trigger
constexpr int32_t kRolePlayerBody = 2;   // every local player's avatar body pair, of "NpcType"'s skin
// A soldier the record defines but the level start does not make: the soldier
// constructor makes him when asked for him by name.
constexpr int32_t kRoleSoldierDefinition = 3;
}  // namespace PlacedCharacterField
