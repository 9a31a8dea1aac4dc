// The low-health screen effects: at low health the player's view blooms and blurs, in
// the level's colours (a drained, tinted view), from settings pushed on the player's
// bloom and blur stacks; back at normal health they are popped.
#include "effects/CBloomFilter.h"
#include "player/tuning/LevelScreenFilters.h"
#include "player/Player/Player.h"

namespace {

// The share of the level's blur strength that low-health state 1 pushes.
constexpr float kStateOneBlurShare = 0.6f;

}  // namespace

void Player::OnTransitionToLowHealthState1() { PushLowHealthEffects(kStateOneBlurShare); }

void Player::OnTransitionToLowHealthState2() { PushLowHealthEffects(1.0f); }

void Player::OnTransitionToNormalHealthState() { RemoveLowHealthEffects(); }

// The bloom once per activation (the filter applies it last while a scope overlay
// shows). The blur shows the current state's share: the health code calls the
// transition at every change of health in a band (each frame of regeneration), so a
// call for the share already shown pushes nothing, and a change of state replaces the
// level the effects pushed. The effects hold one level of the player's blur stack and
// leave the rest to shell shock.
void Player::PushLowHealthEffects(float blurShare) {
  if (!m_lowHealthEffectsActive) {
    CBloomFilter* bloom = CBloomFilter::GetSingleton();
    if (m_currentModel != nullptr && m_currentModel->HasSniperScope()) bloom->m_applyLast = 1;
    m_lowHealthBloomPushed = LevelScreenFilters::PushBloom(m_playerIndex);
    m_lowHealthEffectsActive = true;
  }
  if (m_lowHealthBlurPushes > 0 && blurShare == m_lowHealthBlurShare) return;
  PopLowHealthBlur();
  m_lowHealthBlurShare = blurShare;
  if (LevelScreenFilters::PushBlur(m_playerIndex, blurShare)) ++m_lowHealthBlurPushes;
}

// Pops the bloom and every blur level the effects pushed.
void Player::RemoveLowHealthEffects() {
  if (!m_lowHealthEffectsActive) return;
  if (m_lowHealthBloomPushed) {
    CBloomFilter::GetSingleton()->m_applyLast = 0;
    LevelScreenFilters::PopBloom(m_playerIndex);
  }
  PopLowHealthBlur();
  m_lowHealthEffectsActive = false;
  m_lowHealthBloomPushed = false;
}

void Player::PopLowHealthBlur() {
  for (; m_lowHealthBlurPushes > 0; --m_lowHealthBlurPushes) {
    LevelScreenFilters::PopBlur(m_playerIndex);
  }
}
