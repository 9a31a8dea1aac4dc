// The sprint: held, it starts (standing up first) and speeds up; released, the
// player goes back to his stance. Sprint points: a sprint drains them, the rest of the
// time they refill, within 0 to 100. The refill rate is the player variant's
// (ResetSprintRegenRate): the tuning's, raised in single player by the sprint medals'
// bonus.
#include <algorithm>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SPlayerProfile.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"

namespace {

constexpr float kMaxSprintPoints = 100.0f;
// Sprinting: the speed multiplier's rise and fall a second, and its top.
constexpr float kSprintRamp = 3.0f;
constexpr float kSprintTopSpeed = 2.5f;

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

void Player::PlayerHoldingSprint() {
  // A simulated run always runs forward.
  if (m_simulatedRun.active) m_movementInput[0] = 1.0f;
  if (IsEnabled(kLockedFlag)) return;
  const bool fullPointsMissing = g_playerTuning.sprintNeedsFullPoints && m_sprintPoints < kMaxSprintPoints;
  if (!IsEnabled(kSprintingFlag) && !IsEnabled(kAimingFlag) && m_sprintAllowed && m_movementInput[0] > 0.0f &&
      !IsEnabled(kShotThisFrameFlag) && !m_sprintStarted && !fullPointsMissing) {
    m_sprintStarted = true;
    if (m_stance == kStanceCrouching || m_stance == kStanceProne) {
      const int remembered = m_stance;
      m_view.SetStanceToReturnTo(remembered);
      if (!ChangeStance(kStanceStanding, kStanceTest)) {
        ChangeStance(remembered, kStanceNoTest);
        return;
      }
    } else {
      m_view.SetStanceToReturnTo(kStanceStanding);
    }
    Enable(kSprintingFlag);
    return;
  }
  if (!IsEnabled(kSprintingFlag)) return;
  m_sprintSpeedMultiplier = std::min(m_sprintSpeedMultiplier + kSprintRamp * m_frameTime * kSecondsPerTick,
                                     kSprintTopSpeed);
  if (m_sprintPoints <= 0.0f) {
    PlayerStopSprinting();
    m_sprintSpeedMultiplier = 1.0f;
  }
}

void Player::PlayerStopSprinting() {
  if (IsEnabled(kSprintingFlag)) {
    ChangeStance(m_view.GetStanceToReturnTo(), kStanceNoTest);
    Disable(kSprintingFlag);
    m_sprintSpeedMultiplier = 1.0f;
  }
  if (m_sprintSpeedMultiplier > 1.0f) {
    m_sprintSpeedMultiplier = std::max(m_sprintSpeedMultiplier - kSprintRamp * m_frameTime * kSecondsPerTick, 1.0f);
  }
}
