/*
 * Both functions are empty, so calling them changes no state.
 */
#include "script/WeaponExpertTrigger.h"

void WeaponExpertTrigger::RemoveAllWeapons() {}
void WeaponExpertTrigger::OnRestartLevel() {}
