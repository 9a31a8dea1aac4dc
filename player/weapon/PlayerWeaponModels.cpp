/*
 * Forwards to PlayerWeaponObject, so that callers need only the class's forward declaration. Id 0
 * stands for no weapon: a null model yields it, and IsDefined refuses it without a lookup.
 */
#include "player/weapon/PlayerWeaponModels.h"

#include "player/weapon/PlayerWeaponObject.h"

namespace PlayerWeaponModels {

void InitClass() { PlayerWeaponObject::InitClass(); }
void Startup() { PlayerWeaponObject::Startup(); }
void Restart() { PlayerWeaponObject::Restart(); }
void Shutdown() { PlayerWeaponObject::Shutdown(); }

uint32_t DefinitionCrcOf(const PlayerWeaponObject* model) { return model != nullptr ? model->GetDefinitionCrc() : 0; }

bool IsDefined(uint32_t definitionCrc) {
  return definitionCrc != 0 && PlayerWeaponObject::FindDefinition(definitionCrc) != nullptr;
}

}  // namespace PlayerWeaponModels
