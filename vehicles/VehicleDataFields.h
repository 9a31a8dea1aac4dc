#pragma once
// The fields of a "VehicleType" record of the level resource stream, shared by the
// vehicle records' reader (vehicles/VehicleDataHandler.h) and the level writer in
// tools/: each field's name (its id is the case-sensitive CRC-32 of the name) and how
// its value is read. Header only.

#include <cstdint>

namespace VehicleDataField {

constexpr const char* kRecordType = "VehicleType";

enum Field : int {
  kVehicleType, kSob, kBehaviourId, kStrip, kCenterOfMassOffsetX, kCenterOfMassOffsetY, kCenterOfMassOffsetZ,
  kCollisionBoxSizeX, kCollisionBoxSizeY, kCollisionBoxSizeZ, kCollisionBoxOffsetX, kCollisionBoxOffsetY,
  kCollisionBoxOffsetZ, kParticleStartSpeed, kNpcWeapon, kNpcMachineGun, kExplosion, kDamageSmoke, kMuzzleFlash,
  kMuzzleDustKickUp, kMainCannonShockwave, kFrontDamageDotThreshold, kFrontDamageMultiplier,
  kSideDamageMultiplier, kRearDamageMultiplier, kEngineExhaust, kDustTrail, kSoundAliasHeader,
  kSoundBehaviourType, kEnginePitchMultiplier, kNumFields
};

inline constexpr const char* kNames[kNumFields] = {
    "VehicleType", "sob", "behaviourId", "strip", "centerOfMassOffsetX", "centerOfMassOffsetY",
    "centerOfMassOffsetZ", "collisionBoxSizeX", "collisionBoxSizeY", "collisionBoxSizeZ", "collisionBoxOffsetX",
    "collisionBoxOffsetY", "collisionBoxOffsetZ", "particleStartSpeed", "npcWeapon", "npcMachineGun", "explosion",
    "damageSmoke", "muzzleFlash", "muzzleDustKickUp", "mainCannonShockwave", "frontDamageDotThreshold",
    "frontDamageMultiplier", "sideDamageMultiplier", "rearDamageMultiplier", "engineExhaust", "dustTrail",
    "soundAliasHeader", "soundBehaviourType", "enginePitchMultiplier",
};

// How a field's value is read: a name's CRC, a float, a text of at most 32
// characters, or recognised and not kept.
enum class Kind : uint8_t { kCrc, kFloat, kText, kNotKept };

inline constexpr Kind kKinds[kNumFields] = {
    Kind::kNotKept, Kind::kCrc,   Kind::kCrc,   Kind::kCrc,   Kind::kFloat, Kind::kFloat, Kind::kFloat, Kind::kFloat,
    Kind::kFloat,   Kind::kFloat, Kind::kFloat, Kind::kFloat, Kind::kFloat, Kind::kFloat, Kind::kCrc,   Kind::kCrc,
    Kind::kCrc,     Kind::kCrc,   Kind::kCrc,   Kind::kCrc,   Kind::kCrc,   Kind::kFloat, Kind::kFloat, Kind::kFloat,
    Kind::kFloat,   Kind::kCrc,   Kind::kCrc,   Kind::kText,  Kind::kNotKept, Kind::kFloat,
};

// The longest sound alias header.
constexpr int kSoundAliasHeaderSize = 32;

}  // namespace VehicleDataField
