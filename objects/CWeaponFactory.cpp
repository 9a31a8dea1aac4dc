#include "objects/CWeaponFactory.h"

void CWeaponFactory::Init() {}
void CWeaponFactory::Reset() {}
void CWeaponFactory::Shutdown() {}
