#pragma once
// The field ids of the level stream's "PlayerWeaponType" records (the player's
// first-person weapons), shared by the record handler (player/weapon/PlayerWeaponHandler.h)
// and the level writer in tools/. Ids are the CRC-32 of their names: five fields are
// read by the hash of their own name ("StaticMesh", "Texture", "MuzzleFlashMesh",
// "MuzzleParticle", "MuzzleFlashScale"); the other names are this program's own. The
// weapon-property fields the record shares with the enemy weapon records keep the ids
// of objects/WeaponFields.h. Header only.

#include <cstdint>

#include "core/ResourceFields.h"
#include "objects/StaticObjectTypeFields.h"
#include "objects/WeaponFields.h"

namespace PlayerWeaponField {
enum : uint32_t {
  // Assets of the first-person model.
  kSkeleton = 0x24AECB7Cu,
  kSkinnedMesh = 0x029B988Au,
  kStaticMesh = 0x89F08A82u,  // "StaticMesh"
  kTexture = 0x4DDB34EEu,     // "Texture"
  kAnimationFolder = 0x795A6533u,
  kNameText = 0xE6DAF76Cu,
  kZoomKind = 0x3CE16BD6u,
  kObjectClass = 0xF5F7BA51u,
  kPickupValue1 = StaticObjectTypeField::kPickupValues[0],
  kPickupValue2 = StaticObjectTypeField::kPickupValues[1],
  kPickupValue3 = StaticObjectTypeField::kPickupValues[2],
  kPickupValue4 = StaticObjectTypeField::kPickupValues[3],
  kShellObjectType = 0x34BBAE48u,
  kClipObjectType = 0x3816C8DFu,
  // Ejected shells: velocity (units a frame) and angle (radians) ranges.
  kEjectVelocityMinX = 0x5C424F00u,
  kEjectVelocityMinY = 0xFA3544B4u,
  kEjectVelocityMinZ = 0xCBDD5E29u,
  kEjectVelocityMaxX = 0x604F7059u,
  kEjectVelocityMaxY = 0xC6387BEDu,
  kEjectVelocityMaxZ = 0xF7D06170u,
  kEjectAngleMinX = 0x18CE6AC7u,
  kEjectAngleMinY = 0xBEB96173u,
  kEjectAngleMinZ = 0x8F517BEEu,
  kEjectAngleMaxX = 0x24C3559Eu,
  kEjectAngleMaxY = 0x82B45E2Au,
  kEjectAngleMaxZ = 0xB35C44B7u,
  kMuzzleLight = 0x46F0535Du,
  kMuzzleFlashMesh = 0xEFDCEEFDu,   // "MuzzleFlashMesh"
  kMuzzleParticle = 0x458C50D3u,    // "MuzzleParticle"
  kMuzzleFlashScale = 0xAD4CEC30u,  // "MuzzleFlashScale"
  kModelKeptInteger = 0x636916AFu,
  kMinimumZoomView = 0xCDBCFDA8u,
  kMaximumZoomView = 0xF1B1C2F1u,
  kAimOverlay = 0xC2F25C21u,
  kAimMask = 0xCF50FFCFu,
  kViewAngleMode = 0x75691216u,
  kZoomStep = 0x6AF9529Du,
  kScopeTurnFactor = 0x688D91C3u,
  kScopeLookFactor = 0xBCA1CBF3u,
  kCrouchSpreadShare = 0xF34B8B05u,
  kStandingSpreadShare = 0xB633B80Eu,
  kScopedSpreadShare = 0x2B693B76u,
  kZoomSpreadShare = 0x31E2590Fu,
  kKeptFloat1 = 0x3A32A812u,
  kKeptFloat2 = 0x563E3A42u,
  kKeptFloat3 = 0x6994247Eu,
  kKeptFloat4 = 0xA6FC8714u,
  kKeptFloat5 = 0x0F7EC660u,
  kKeptFloat6 = ResourceField::kBlurHold,
  kIronSightPart = 0x44E20316u,
  kHipPart = 0x4A39E825u,
  kDefaultVisibleParts = WeaponModifierField::kShowList,
  kMeshActor = 0xEBC0432Fu,
  kMovementSpeedFactor = 0xAD47A993u,
  kTurnSpeedFactor = 0x0C706E0Fu,
  kSniperScope = 0xC920AB14u,
  kScopedCameraKick = 0xBFC603DCu,
  kScopedCameraKickRestore = 0x81D94E4Bu,
  kThirdPersonValue = 0xF8E773DCu,
  kThirdPersonMuzzleParticle = 0x6CBC90FBu,
  kThirdPersonMuzzleFlash = 0xE10F95DCu,
  kKeptInteger1 = 0x5A17A6D0u,
  kKeptInteger2 = 0x79FF9500u,
  kKeptFloat7 = 0x7EBF8F6Bu,
  kKeptInteger3 = 0xE690B5DCu,
  kKeptInteger4 = 0xADFA8E57u,
  kKeptInteger5 = ResourceField::kSpareInteger,
  // Weapon properties only the player's records carry.
  kPropertyFloat31 = 0x15179203u,
  kPropertyInteger34 = WeaponField::kAiAimOffsetMax,
};
}  // namespace PlayerWeaponField
