#include "vehicles/VehicleDataHandler.h"

#include "core/ResourceManager.h"

namespace ResourceManager {

const char* const VehicleDataHandler::kFieldNames[kNumFields] = {
    "VehicleType", "sob", "behaviourId", "strip", "centerOfMassOffsetX", "centerOfMassOffsetY",
    "centerOfMassOffsetZ", "collisionBoxSizeX", "collisionBoxSizeY", "collisionBoxSizeZ", "collisionBoxOffsetX",
    "collisionBoxOffsetY", "collisionBoxOffsetZ", "particleStartSpeed", "npcWeapon", "npcMachineGun", "explosion",
    "damageSmoke", "muzzleFlash", "muzzleDustKickUp", "mainCannonShockwave", "frontDamageDotThreshold",
    "frontDamageMultiplier", "sideDamageMultiplier", "rearDamageMultiplier", "engineExhaust", "dustTrail",
    "soundAliasHeader", "soundBehaviourType", "enginePitchMultiplier",
};

uint32_t VehicleDataHandler::s_fieldIds[kNumFields] = {};

void VehicleDataHandler::InitFieldIds() {
  for (int field = 0; field < kNumFields; ++field) s_fieldIds[field] = Vantor::ResourceManager::CreateID(kFieldNames[field]).GetValue();
}

}  // namespace ResourceManager
