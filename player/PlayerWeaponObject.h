#pragma once
// The player's first-person weapon models. Class lifecycle steps run by start-up, the
// level load, restart and shutdown. The class keeps no class-wide state, so each
// step has nothing to create, clear or free.

#include <cstdint>

struct WeaponProperties;

class PlayerWeaponObject {
 public:
  // The player-weapon definition of the id. Player weapons are first-person models
  // this program does not load, so no id has one: null.
  static const WeaponProperties* FindDefinition(uint32_t weaponId);

  static void InitClass();
  static void Startup();
  static void Restart();
  static void Shutdown();

  // The hooks around render bins 34 (the held weapon) and 35 (its card), installed by
  // the scene's draw for every view: before the bin the view's camera takes the
  // weapon's field of view, after it the player's again. The bins hold commands only
  // of a held first-person weapon model; an avatar holds none
  // (Player::GetCurrentPlayerWeapon), so the camera keeps the player's field of view.
  static void InitPlayerWeaponRenderBin(void* argument);
  static void CleanupPlayerWeaponRenderBin(void* argument);
  static void InitPlayerWeaponCardRenderBin(void* argument);
  static void CleanupPlayerWeaponCardRenderBin(void* argument);
};
