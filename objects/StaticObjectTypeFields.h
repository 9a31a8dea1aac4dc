#pragma once
// The field ids of a "StaticObjectType" record in the level resource stream that the
// static-object writer in tools/ also writes. Header only.

#include <cstdint>

#include "core/NameCrc.h"
#include "core/ResourceFields.h"

namespace StaticObjectTypeField {
constexpr uint32_t kMesh = ResourceField::kMesh;
constexpr uint32_t kMeshCount = 0x34097209;
constexpr uint32_t kFlags = 0x95FF1BB2;
constexpr uint32_t kLightingOff = 0x83DDFA1D;
constexpr uint32_t kFogOff = 0x093C1813;
constexpr uint32_t kPickupKindName = NameCrc("PickupType");
// The names a pickup kind field may hold, in the order of the kinds they give (1 to 12;
// any other name gives 13), and those of them the game makes objects of itself: the
// canteen a multiplayer player drops, the single flag's plans, the two sides' flags of
// capture the flag and the scavenger hunt's item.
inline constexpr uint32_t kPickupKindNames[12] = {0x071D3027, 0x780A2792, 0x4FBDD114, NameCrc("Weapon"),
                                                  0x211FE820, 0xC9E6368E, NameCrc("Plans"), 0x203DD629,
                                                  0xB711E87F, 0x651F5F95, NameCrc("Grenade"), 0x623A10F0};
constexpr uint32_t kCanteenKindName = kPickupKindNames[0];
constexpr uint32_t kPlansKindName = kPickupKindNames[6];
constexpr uint32_t kSideFlagKindNames[2] = {kPickupKindNames[8], kPickupKindNames[9]};
constexpr uint32_t kScavengerItemKindName = kPickupKindNames[11];
constexpr uint32_t kItemId = 0x24FEC0D9;
constexpr uint32_t kAmount = 0xE1EC2CC8;
constexpr uint32_t kMultiplayerAmount = 0xB92CD2C7;
// The pickup's values 1 to 4.
constexpr uint32_t kPickupValues[4] = {0x9FE9E228, 0x9CBBAB2E, 0x548813A6, 0x8641DC6E};
constexpr uint32_t kPickupFlag = 0x5BEAE6DF;
constexpr uint32_t kThrownType = 0x078DDDDA;
constexpr uint32_t kThrownFriction = ResourceField::kFriction;
constexpr uint32_t kThrownRestitution = ResourceField::kRestitution;
constexpr uint32_t kRecyclable = 0xBCCA393F;
constexpr uint32_t kThrownLifeTime = 0xCC67BE18;
constexpr uint32_t kThrownBulletResponse = 0x5EB98BEC;
constexpr uint32_t kThrownMass = NameCrc("Mass");
// The objects' recorded motion: a motion-track asset.
constexpr uint32_t kMotion = NameCrc("Motion");
}  // namespace StaticObjectTypeField
