#pragma once
// The field ids of the level's vehicle records: the case-sensitive CRC-32 of each
// field name, filled once at start-up so that a vehicle record's fields are known
// from the first level read. Main thread only.

#include <cstdint>

namespace ResourceManager {

class VehicleDataHandler {
 public:
  // The record fields, in the order their ids are made.
  enum Field : int {
    kVehicleType, kSob, kBehaviourId, kStrip, kCenterOfMassOffsetX, kCenterOfMassOffsetY, kCenterOfMassOffsetZ,
    kCollisionBoxSizeX, kCollisionBoxSizeY, kCollisionBoxSizeZ, kCollisionBoxOffsetX, kCollisionBoxOffsetY,
    kCollisionBoxOffsetZ, kParticleStartSpeed, kNpcWeapon, kNpcMachineGun, kExplosion, kDamageSmoke, kMuzzleFlash,
    kMuzzleDustKickUp, kMainCannonShockwave, kFrontDamageDotThreshold, kFrontDamageMultiplier,
    kSideDamageMultiplier, kRearDamageMultiplier, kEngineExhaust, kDustTrail, kSoundAliasHeader,
    kSoundBehaviourType, kEnginePitchMultiplier, kNumFields
  };
  static const char* const kFieldNames[kNumFields];

  // Makes every field's id from its name.
  static void InitFieldIds();
  // The id of a field; 0 before InitFieldIds.
  static uint32_t GetFieldId(Field field) { return s_fieldIds[field]; }

 private:
  static uint32_t s_fieldIds[kNumFields];
};

}  // namespace ResourceManager
