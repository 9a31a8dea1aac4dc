#include "player/PlayerWeaponObject.h"

void PlayerWeaponObject::InitClass() {}
void PlayerWeaponObject::Startup() {}
void PlayerWeaponObject::Restart() {}
void PlayerWeaponObject::Shutdown() {}
