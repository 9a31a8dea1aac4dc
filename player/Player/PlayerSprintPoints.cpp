// Sprint points: a sprint drains them, the rest of the time they refill, within 0 to
// 100. The refill rate is the player variant's (ResetSprintRegenRate): the tuning's,
// raised in single player by the sprint medals' bonus.
#include <algorithm>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SPlayerProfile.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"

namespace {

constexpr float kMaxSprintPoints = 100.0f;

}  // namespace

void Player::UpdateSprintPoints() {
  const float seconds = m_frameTime / kTicksPerSecond;
  if (IsEnabled(kSprintingFlag)) {
    if (g_cheats.flags[SCheatFlags::kUnlimitedSprint] == 0) {
      m_sprintPoints = std::max(m_sprintPoints - g_playerTuning.sprintDrainRate * seconds, 0.0f);
    }
  } else {
    m_sprintPoints = std::min(m_sprintPoints + m_sprintRegenRate * seconds, kMaxSprintPoints);
  }
}

void Player::ResetSprintRegenRate() { SetSprintRegenRate(g_playerTuning.sprintRegenerationRate); }

void PlayerSP::ResetSprintRegenRate() {
  SetSprintRegenRate(g_playerTuning.sprintRegenerationRate * g_GameSettings.GetSprintBonus());
}
