/*
 * Passes received damage through unchanged unless the player's rally mode is active.
 */
#include "player/RallyModeManager.h"

#include "player/PlayerTuning.h"

float RallyModeManager::GetPlayerReceiveDamage() const {
  return IsActive() ? g_playerTuning.rallyDamageFactor : 1.0f;
}
