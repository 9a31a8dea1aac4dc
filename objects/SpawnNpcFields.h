#pragma once
// The fields of a spawner's property record (ids; delays in seconds), shared by the
// spawner and the level writer's names for them. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"
#include "scriptobjects/PlacedTriggerFields.h"

namespace SpawnNpcField {

inline constexpr uint32_t kMinTotal = 0x8AB12380;        // int: fewest soldiers over its life
inline constexpr uint32_t kMaxTotal = 0xB6BC1CD9;        // int: most soldiers over its life
inline constexpr uint32_t kStartActive = PlacedTriggerField::kStartActive;  // bool
inline constexpr uint32_t kMaxAlive = 0x0AD242E2;        // int: alive at once
inline constexpr uint32_t kWaveMode = 0x4D38E37F;        // bool: a used-up burst waits for every death
inline constexpr uint32_t kFirstDelay = 0xF303EEC0;      // float
inline constexpr uint32_t kSpawnInView = 0xD6D53DB7;     // bool: spawn even in the player's view
inline constexpr uint32_t kMinBurstDelay = 0x0272CA99;   // float
inline constexpr uint32_t kMaxBurstDelay = 0x3E7FF5C0;   // float: 0 or less spawns a burst at once
inline constexpr uint32_t kRespawnDelay = 0xD5C2BDE0;    // float
inline constexpr uint32_t kCharacterMesh = NameCrc("CharacterMesh");  // text: the soldier type's file
inline constexpr uint32_t kSpawnMessages = 0xA6AD7DC3;   // bool
inline constexpr uint32_t kRepeatSpawnMessages = 0xFD58D846;  // bool
inline constexpr uint32_t kSpawnInterval = 0x4DDD89F9;   // int
inline constexpr uint32_t kSpawnMessageIds = 0xC0F61633; // list
inline constexpr uint32_t kSpawnMessageGroups = 0x10B361E6;  // list
inline constexpr uint32_t kKillMessages = 0xB3A7D3AA;    // bool
inline constexpr uint32_t kRepeatKillMessages = 0x98AC4B15;  // bool
inline constexpr uint32_t kKillInterval = 0x718AA23A;    // int
inline constexpr uint32_t kKillMessageIds = 0x94390417;  // list
inline constexpr uint32_t kKillMessageGroups = 0x1234C98A;  // list

// Where the soldier appears: the spawner's own point, a circle or a box about it.
inline constexpr uint32_t kVolumeType = NameCrc("VolumeType");  // 0 or 1 circle, 2 box, else the point
inline constexpr uint32_t kRadius = ResourceField::kRadius;        // float: the circle's radius
inline constexpr uint32_t kHalfWidth = PlacedTriggerField::kAreaHalfX;  // float: box half size along x
inline constexpr uint32_t kHalfDepth = PlacedTriggerField::kAreaHalfY;  // float: box half size along y
// How the soldier is fitted out.
inline constexpr uint32_t kProp = NameCrc("Prop");        // an object held at "JO_prop"
inline constexpr uint32_t kSoldierWord = 0x7D496E47;     // kept in the soldier

}  // namespace SpawnNpcField
