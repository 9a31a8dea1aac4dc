// The sprint points' regeneration rate of the player variants: the tuning's, raised in
// single player by the sprint medals' bonus (the points themselves are the movement's).
#include "game/CGameSettings.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"

void Player::ResetSprintRegenRate() { m_movement.SetSprintRegenRate(g_playerTuning.sprintRegenerationRate); }

void PlayerSP::ResetSprintRegenRate() {
  Movement().SetSprintRegenRate(g_playerTuning.sprintRegenerationRate * g_GameSettings.GetSprintBonus());
}
