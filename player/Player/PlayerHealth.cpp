#include "player/Player/PlayerHealth.h"

#include <algorithm>
#include <cmath>

#include "audio/GameSoundEvents.h"
#include "core/GameTicks.h"
#include "core/MathFun.h"
#include "effects/CBloomFilter.h"
#include "game/CGameSettings.h"
#include "game/SPlayerProfile.h"
#include "objects/EncounterManager.h"
#include "player/Player/ContextSound.h"
#include "player/Player/Player.h"
#include "player/tuning/LevelScreenFilters.h"
#include "player/weapon/PlayerWeaponObject.h"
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
// The share of the level's blur strength that low-health state 1 pushes.
constexpr float kStateOneBlurShare = 0.6f;

bool GodMode() { return g_cheats.flags[SCheatFlags::kGodMode] != 0; }

}  // namespace

bool PlayerHealth::IsProtected() const { return GodMode() || m_player.IsEnabled(Player::kInvincibleFlag); }

float PlayerHealth::GetMaximum() const {
  return m_player.GetHealthMax() * (1.0f + g_GameSettings.GetTotalHealthBonus());
}

bool PlayerHealth::Set(float health) {
  const float floor = GodMode() ? kGodModeFloor : m_player.IsEnabled(Player::kInvincibleFlag) ? m_floor : 0.0f;
  const float old = m_health;
  m_health = std::max(floor, std::min(health, GetMaximum()));
  return m_health != old;
}

bool PlayerHealth::Modify(float change) {
  if (change < 0.0f) {
    if (m_player.IsEnabled(Player::kSprintingFlag)) {
      m_player.Movement().SetSprintPoints(0.0f);
      m_player.Movement().StopSprinting();
    }
    change *= m_player.GetRallyModeManager().GetPlayerReceiveDamage();
  }
  const bool changed = Set(m_health + change);
  if (changed && !IsProtected()) {
    const float max = m_player.GetHealthMax();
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

bool PlayerHealth::Modify(float change, const DamageEvent& event) {
  if (change == 0.0f) return false;
  const bool changed = Modify(change);
  m_player.HandleHitBy(event);
  m_player.SetAvatarDamageEvent(event);
  return changed;
}

void PlayerHealth::SetInvincibility(bool on, float frames, float healthFraction) {
  if (on) {
    m_invincibilityTime = frames;
    m_floor = MathFunClamp(healthFraction, 0.0f, 1.0f) * m_player.GetHealthMax();
    m_player.Enable(Player::kInvincibleFlag);
  } else {
    m_floor = 0.0f;
    m_player.Disable(Player::kInvincibleFlag);
  }
}

void PlayerHealth::StepInvincibility(float frames) {
  if (!m_player.IsEnabled(Player::kInvincibleFlag) || !(m_invincibilityTime > 0.0f)) return;
  m_invincibilityTime -= frames;
  if (m_invincibilityTime <= 0.0f) {
    m_invincibilityTime = 0.0f;
    m_player.Disable(Player::kInvincibleFlag);
  }
}

void PlayerHealth::OnRegenerate() {
  if (m_health < kNormalHealthShare * m_player.GetHealthMax()) AI::EncounterManager::RegisterPlayerRegenHealth();
}

void PlayerHealth::Update(float frames) {
  // A player given no health to lose (a maximum of 0: no tuning read) neither dies
  // nor regenerates.
  if (m_player.IsDying() || !(GetMaximum() > 0.0f)) return;
  if (m_health <= 0.0f) {
    m_player.SetIsDying(true);
    m_player.StartDeathSequence();
    return;
  }
  const float s = frames / kTicksPerSecond;
  if (m_health < GetMaximum()) {
    if (m_regenerateDelay > 0.0f) {
      m_regenerateDelay -= s;
      if (m_regenerateDelay < 0.0f) {
        m_regenerateDelay = 0.0f;
        OnRegenerate();
      }
    }
    if (m_regenerateDelay == 0.0f) Modify(m_regenerationRate * s);
  }
  if (IsProtected() || !(m_health <= kLowHealthShare * m_player.GetHealthMax())) return;
  PlayLowHealthSounds(s);
}

// The heartbeat quickens and rises with the horizontal speed; the breathing keeps its
// pace.
void PlayerHealth::PlayLowHealthSounds(float seconds) {
  m_heartbeatTimer -= seconds;
  if (m_heartbeatTimer < 0.0f) {
    const CVector3 velocity = m_player.GetWorldLinearVelocity();
    const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
    m_heartbeatTimer += kHeartbeatInterval - kHeartbeatIntervalPerSpeed * speed;
    SceneNodeSoundEmitter emitter;
    emitter.SetSceneNode(&m_player);
    SoundAliasEvent(ContextSound::kHeartbeatAlias, emitter, kHeartbeatPitch + kHeartbeatPitchPerSpeed * speed).SendEvent();
  }
  m_breathingTimer -= seconds;
  if (m_breathingTimer < 0.0f) {
    m_breathingTimer = kBreathingInterval;
    m_player.PlaySound(ContextSound::kHealthUpdate);
  }
}

// ---------------------------------------------------------------- low-health effects
// At low health the player's view blooms and blurs, in the level's colours (a drained,
// tinted view), from settings pushed on the player's bloom and blur stacks; back at
// normal health they are popped.

void PlayerHealth::OnTransitionToLowHealthState1() { PushLowHealthEffects(kStateOneBlurShare); }

void PlayerHealth::OnTransitionToLowHealthState2() { PushLowHealthEffects(1.0f); }

void PlayerHealth::OnTransitionToNormalHealthState() { RemoveLowHealthEffects(); }

// The bloom once per activation (the filter applies it last while a scope overlay
// shows). The blur shows the current state's share: the health code calls the
// transition at every change of health in a band (each frame of regeneration), so a
// call for the share already shown pushes nothing, and a change of state replaces the
// level the effects pushed. The effects hold one level of the player's blur stack and
// leave the rest to shell shock.
void PlayerHealth::PushLowHealthEffects(float blurShare) {
  if (!m_lowHealthEffectsActive) {
    CBloomFilter* bloom = CBloomFilter::GetSingleton();
    const PlayerWeaponObject* model = m_player.GetCurrentPlayerWeapon();
    if (model != nullptr && model->HasSniperScope()) bloom->m_applyLast = 1;
    m_lowHealthBloomPushed = LevelScreenFilters::PushBloom(m_player.GetPlayerIndex());
    m_lowHealthEffectsActive = true;
  }
  if (m_lowHealthBlurPushes > 0 && blurShare == m_lowHealthBlurShare) return;
  PopLowHealthBlur();
  m_lowHealthBlurShare = blurShare;
  if (LevelScreenFilters::PushBlur(m_player.GetPlayerIndex(), blurShare)) ++m_lowHealthBlurPushes;
}

// Pops the bloom and every blur level the effects pushed.
void PlayerHealth::RemoveLowHealthEffects() {
  if (!m_lowHealthEffectsActive) return;
  if (m_lowHealthBloomPushed) {
    CBloomFilter::GetSingleton()->m_applyLast = 0;
    LevelScreenFilters::PopBloom(m_player.GetPlayerIndex());
  }
  PopLowHealthBlur();
  m_lowHealthEffectsActive = false;
  m_lowHealthBloomPushed = false;
}

void PlayerHealth::PopLowHealthBlur() {
  for (; m_lowHealthBlurPushes > 0; --m_lowHealthBlurPushes) {
    LevelScreenFilters::PopBlur(m_player.GetPlayerIndex());
  }
}
