#include "objects/CWeapon.h"

void CWeapon::InitClass() {}
void CWeapon::Shutdown() {}
