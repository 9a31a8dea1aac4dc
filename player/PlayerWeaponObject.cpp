#include "player/PlayerWeaponObject.h"

void PlayerWeaponObject::InitClass() {}
void PlayerWeaponObject::Startup() {}
void PlayerWeaponObject::Restart() {}
void PlayerWeaponObject::Shutdown() {}
void PlayerWeaponObject::InitPlayerWeaponRenderBin(void*) {}
void PlayerWeaponObject::CleanupPlayerWeaponRenderBin(void*) {}
void PlayerWeaponObject::InitPlayerWeaponCardRenderBin(void*) {}
void PlayerWeaponObject::CleanupPlayerWeaponCardRenderBin(void*) {}

const WeaponProperties* PlayerWeaponObject::FindDefinition(uint32_t) { return nullptr; }
