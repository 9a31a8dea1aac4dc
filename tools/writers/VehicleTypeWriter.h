#pragma once
// Builds a "VehicleType" record of the level resource stream (fields in
// vehicles/VehicleDataFields.h) from named values, one per field, named as the record
// names them:
//   sob=NAME                 the smart-object definition its vehicles are instances of
//                            (required)
//   behaviourId=NAME, strip=NAME, npcWeapon=NAME, npcMachineGun=NAME, explosion=NAME,
//   damageSmoke=NAME, muzzleFlash=NAME, muzzleDustKickUp=NAME,
//   mainCannonShockwave=NAME, engineExhaust=NAME, dustTrail=NAME
//                            names, kept as their CRC
//   centerOfMassOffsetX=F ... collisionBoxOffsetZ=F, particleStartSpeed=F,
//   frontDamageDotThreshold=F, frontDamageMultiplier=F, sideDamageMultiplier=F,
//   rearDamageMultiplier=F, enginePitchMultiplier=F
//                            numbers
//   soundAliasHeader=TEXT    at most 32 characters
// Values not given are left out of the record (the program reads them as 0).

#include <string>
#include <vector>

#include "tools/writers/LevelStreamWriter.h"

namespace kestrel::tools {

// False with `error` naming the pair it cannot use.
bool MakeVehicleTypeResource(const std::string& name, const std::vector<std::string>& pairs,
                             LevelStreamResource& resource, std::string& error);

}  // namespace kestrel::tools
