#pragma once
// Field ids of the property records of placed script objects (the triggers of
// scriptobjects/PlacedTriggers.h) that the trigger table and several script classes
// read, shared with the level writer in tools/. Field ids are the CRC-32 of the
// field's name. Header only.

#include <cstdint>

#include "core/NameCrc.h"

namespace PlacedTriggerField {
constexpr uint32_t kName = NameCrc("Name");  // text, the trigger's name
// integer: the object's hit points; an archetype's maximum health, a destructible
// prop's damage multiplier.
constexpr uint32_t kMaxHealth = 0xC514D0A5;
// text: the script class the object runs when it is not its property class's own (the
// class then becomes the trigger's child script).
constexpr uint32_t kScript = 0x58F42855;
// The kind of thing the object is among its class's kinds: a CRC (of a text, of a
// file's base name, or an enumeration's value).
constexpr uint32_t kChildType = 0x021A9EF3;
// An object's number among its kind (a nav point's id, a player start's player).
constexpr uint32_t kId = NameCrc("ID");

// A trigger's volume (the proximity test, scriptobjects/ProximityTracker.h), measured from
// its placement: a sphere, an upright cylinder or a box along the placement's axes.
constexpr uint32_t kVolumeShape = NameCrc("VolumeShape");  // int, 0 sphere, 1 cylinder, else box
constexpr uint32_t kVolumeRadius = NameCrc("VolumeRadius");  // float, sphere and cylinder
constexpr uint32_t kVolumeTop = NameCrc("VolumeTop");  // float, cylinder's top above the placement
constexpr uint32_t kVolumeBottom = NameCrc("VolumeBottom");  // float, cylinder's bottom above it
constexpr uint32_t kVolumeHalfRight = NameCrc("VolumeHalfRight");  // float, box half extents
constexpr uint32_t kVolumeHalfFront = NameCrc("VolumeHalfFront");
constexpr uint32_t kVolumeHalfUp = NameCrc("VolumeHalfUp");
constexpr int32_t kShapeSphere = 0;
constexpr int32_t kShapeCylinder = 1;

// The side a placed soldier or vehicle fights on: 1 Allied, 2 Axis, anything else
// none (int).
constexpr uint32_t kTeam = NameCrc("Team");
constexpr int32_t kTeamAllied = 1;
constexpr int32_t kTeamAxis = 2;

// A box area about the trigger's position along world axes (direct damage, bullet
// phantoms, path-finding disable volumes, a spawner's area): half sizes along X, Y, Z
// (floats).
constexpr uint32_t kAreaHalfX = 0xD184E98F;
constexpr uint32_t kAreaHalfY = 0xA683D919;
constexpr uint32_t kAreaHalfZ = 0x3F8A88A3;
// An area's top and bottom above the trigger's height (floats), which a mounted-gun
// point reads as its attach values.
constexpr uint32_t kAreaTop = 0x5A5FC396;
constexpr uint32_t kAreaBottom = 0xC5AF0932;

// Properties several trigger classes read: whether the trigger starts active, whether
// it acts once only, and the broadcast groups it hears (a list).
constexpr uint32_t kStartActive = NameCrc("StartActive");  // bool
constexpr uint32_t kOneShot = NameCrc("OneShot");  // bool
constexpr uint32_t kGroupFilter = NameCrc("Filter");  // list of broadcast group ids
// The broadcast groups a trigger's script object listens to (and is counted in by
// category): a list of group ids.
constexpr uint32_t kGroups = NameCrc("Group");
// The static-object type shown at a trigger's placement (a demolition charge once
// planted, an upgrade station's display): its name (text).
constexpr uint32_t kPlacedModel = 0xBF9A83E3;

// A player start (class "Player"): integers.
constexpr uint32_t kSpawnPointIndex = 0x3912017A;   // which start of the level it is
constexpr uint32_t kSpawnPlayerIndex = kId;  // the local player it is meant for
constexpr uint32_t kSpawnMedkits = 0x8E883391;      // medkits given there
// The weapons a player start gives (weapon type ids, ammunition counts).
constexpr uint32_t kStartPrimaryWeapon = 0x2EAC092A;
constexpr uint32_t kStartAmmoWeapon1 = NameCrc("StartAmmoWeapon1");
constexpr uint32_t kStartSecondaryWeapon = 0xB7A55890;
constexpr uint32_t kStartAmmoWeapon2 = NameCrc("StartAmmoWeapon2");
constexpr uint32_t kStartGrenadeType = 0x8E9071C6;
constexpr uint32_t kStartGrenadeCount = NameCrc("StartGrenadeCount");
constexpr uint32_t kStartExtraWeapon = NameCrc("ParachuteWeapon");
// The legs record of the player's first-person legs in parachute drops ("PlayerLegs").
constexpr uint32_t kStartLegsType = NameCrc("PlayerLegs");
}  // namespace PlacedTriggerField
