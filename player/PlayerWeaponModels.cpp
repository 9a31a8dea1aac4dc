/*
 * Passes the lifecycle steps of the weapon models on to PlayerWeaponObject and gives 0 as the
 * definition id of a null model.
 */
#include "player/PlayerWeaponModels.h"

#include "player/PlayerWeaponObject.h"

namespace PlayerWeaponModels {

void InitClass() { PlayerWeaponObject::InitClass(); }
void Startup() { PlayerWeaponObject::Startup(); }
void Restart() { PlayerWeaponObject::Restart(); }
void Shutdown() { PlayerWeaponObject::Shutdown(); }

uint32_t DefinitionCrcOf(const PlayerWeaponObject* model) { return model != nullptr ? model->GetDefinitionCrc() : 0; }

}  // namespace PlayerWeaponModels
