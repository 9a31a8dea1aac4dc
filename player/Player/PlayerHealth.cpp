// The player's health: its floor and maximum, changes and what they start (the
// low-health effects, a stopped sprint), and the per-frame step that starts the
// death sequence, regenerates and plays the low-health heartbeat and breathing.
#include <algorithm>
#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SPlayerProfile.h"
#include "objects/EncounterManager.h"
#include "player/Player/ContextSound.h"
#include "player/Player/Player.h"
#include "scene/DamageEvent.h"

namespace {

constexpr float kGodModeFloor = 5.0f;
// Shares of GetHealthMax: below the first the low-health effects run (state 2 below
// the second); at or above the normal share they end.
constexpr float kLowHealthShare = 0.4f;
constexpr float kNormalHealthShare = 0.85f;
// The heartbeat (ContextSound::kHeartbeatAlias): its interval and pitch at rest, and
// how both move with the horizontal speed (units per frame).
constexpr float kHeartbeatInterval = 0.9f;
constexpr float kHeartbeatIntervalPerSpeed = 5.0f;
constexpr float kHeartbeatPitch = 0.9f;
constexpr float kHeartbeatPitchPerSpeed = 2.0f;
constexpr float kBreathingInterval = 0.5f;

bool GodMode() { return g_cheats.flags[SCheatFlags::kGodMode] != 0; }

}  // namespace

float Player::GetMaximumHealth() const { return GetHealthMax() * (1.0f + g_GameSettings.GetTotalHealthBonus()); }

bool Player::SetHealth(float health) {
  const float floor = GodMode() ? kGodModeFloor : IsEnabled(kInvincibleFlag) ? m_healthFloor : 0.0f;
  const float old = m_health;
  m_health = std::max(floor, std::min(health, GetMaximumHealth()));
  return m_health != old;
}

bool Player::ModifyHealth(float change) {
  if (change < 0.0f) {
    if (IsEnabled(kSprintingFlag)) {
      m_sprintPoints = 0.0f;
      PlayerStopSprinting();
    }
    change *= m_rallyMode.GetPlayerReceiveDamage();
  }
  const bool changed = SetHealth(m_health + change);
  if (changed && !GodMode() && !IsEnabled(kInvincibleFlag)) {
    const float max = GetHealthMax();
    const float share = max != 0.0f ? m_health / max : 0.0f;
    if (share >= kLowHealthShare && share < kNormalHealthShare) {
      OnTransitionToLowHealthState1();
    } else if (share < kLowHealthShare) {
      OnTransitionToLowHealthState2();
    } else if (m_lowHealthEffectsActive) {
      OnTransitionToNormalHealthState();
    }
  }
  return changed;
}

bool Player::ModifyHealth(float change, const DamageEvent& event) {
  if (change == 0.0f) return false;
  const bool changed = ModifyHealth(change);
  HandleHitBy(event);
  SetAvatarDamageEvent(event);
  return changed;
}

void Player::OnRegenerateHealth() {
  const float max = GetHealthMax();
  if (m_health < kNormalHealthShare * max) AI::EncounterManager::RegisterPlayerRegenHealth();
}

void Player::UpdateHealth(float frames) {
  // A player given no health to lose (a maximum of 0: no tuning read) neither dies
  // nor regenerates.
  if (m_dying || !(GetMaximumHealth() > 0.0f)) return;
  if (m_health <= 0.0f) {
    SetIsDying(true);
    StartDeathSequence();
    return;
  }
  const float s = frames / kTicksPerSecond;
  if (m_health < GetMaximumHealth()) {
    if (m_healthRegenerateDelay > 0.0f) {
      m_healthRegenerateDelay -= s;
      if (m_healthRegenerateDelay < 0.0f) {
        m_healthRegenerateDelay = 0.0f;
        OnRegenerateHealth();
      }
    }
    if (m_healthRegenerateDelay == 0.0f) ModifyHealth(m_healthRegenerationRate * s);
  }
  if (GodMode() || IsEnabled(kInvincibleFlag)) return;
  const float max = GetHealthMax();
  if (!(m_health <= kLowHealthShare * max)) return;
  m_heartbeatTimer -= s;
  if (m_heartbeatTimer < 0.0f) {
    const CVector3 velocity = GetWorldLinearVelocity();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    m_heartbeatTimer += kHeartbeatInterval - kHeartbeatIntervalPerSpeed * speed;
    SceneNodeSoundEmitter emitter;
    emitter.SetSceneNode(this);
    SoundAliasEvent(ContextSound::kHeartbeatAlias, emitter, kHeartbeatPitch + kHeartbeatPitchPerSpeed * speed).SendEvent();
  }
  m_breathingTimer -= s;
  if (m_breathingTimer < 0.0f) {
    m_breathingTimer = kBreathingInterval;
    PlaySound(ContextSound::kHealthUpdate);
  }
}
