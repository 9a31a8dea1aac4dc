#pragma once
// The first-person weapon models (player/weapon/PlayerWeaponObject.h) as the rest of the game
// sees them: the class's start-up and level steps the level flow runs, and what the
// script classes read of a model a player reports equipped (the weaponEquipped step of
// player/interfaces/PlayerSteps.h). Main thread only.

#include <cstdint>

class PlayerWeaponObject;

namespace PlayerWeaponModels {

// Start-up: makes the record handler and registers it for "PlayerWeaponType".
void InitClass();
void Startup();
void Restart();
// Level end: destroys the level's definitions.
void Shutdown();

// The id of the model's definition (the CRC-32 of its name); 0 without a model.
uint32_t DefinitionCrcOf(const PlayerWeaponObject* model);
// Whether the level defines a first-person weapon of the id.
bool IsDefined(uint32_t definitionCrc);

}  // namespace PlayerWeaponModels
