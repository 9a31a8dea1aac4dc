#pragma once
// The placed objects of a parachute drop as the level's property records carry
// them: the drop zone point and the wind volumes. One definition for the readers (the
// drop zone point, the player's controlled fall) and the level writer.

#include <cstdint>

#include "core/NameCrc.h"

namespace AirDrop::DropZoneField {

// A drop zone point: class "DropZonePoint"; its position is the drop zone.
constexpr const char* kPointClass = "DropZonePoint";
constexpr uint32_t kPointClassId = NameCrc("DropZonePoint");
constexpr uint32_t kAccelerationFactor = 0xC5C5CD7C;  // float: the cylinder's push, in g
constexpr uint32_t kCylinderEndHeight = 0x9919DDAC;   // float: metres above the drop zone
constexpr uint32_t kCylinderRadius = 0x572856F9;      // float: metres

// A wind volume: class "DropZoneWindVolume"; a box along the placed matrix's axes that
// blows along its front axis.
constexpr const char* kWindVolumeClass = "DropZoneWindVolume";
constexpr uint32_t kWindVolumeClassId = NameCrc("DropZoneWindVolume");
constexpr uint32_t kBoxX = NameCrc("BoxX");    // float: half extent along the right axis
constexpr uint32_t kBoxY = NameCrc("BoxY");    // float: along the front axis
constexpr uint32_t kBoxZ = NameCrc("BoxZ");    // float: along the up axis
constexpr uint32_t kStrength = 0xA02D4A0F;     // float: the push, in g
constexpr uint32_t kLandingZone = 0xCF22C2AE;  // yes/no: catching the player below its centre lands him

// A player start (class "Player") with this yes/no property begins the level with a
// parachute drop from where it stands.
constexpr uint32_t kStartsWithDrop = NameCrc("ParachuteDrop");

}  // namespace AirDrop::DropZoneField
