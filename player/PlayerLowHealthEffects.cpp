// The low-health screen effects: at low health the player's view blooms and blurs, in
// the level's colours (a drained, tinted view), from settings pushed on the player's
// bloom and blur stacks; back at normal health they are popped.
#include "effects/CPostFilterManager.h"
#include "player/Player.h"
#include "player/PlayerLevelDataFields.h"

namespace {

namespace Field = PlayerLevelDataField;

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
    m_lowHealthBloomPushed =
        bloom->Set(m_playerIndex, Field::ReadInt(Field::kLowHealthBloomIntensity), Field::ReadColour(Field::kLowHealthBloomColour),
                   Field::ReadInt(Field::kLowHealthBloomLevel), Field::ReadInt(Field::kLowHealthBloomFadeTicks), true);
    m_lowHealthEffectsActive = true;
  }
  if (m_lowHealthBlurPushes > 0 && blurShare == m_lowHealthBlurShare) return;
  PopLowHealthBlur();
  m_lowHealthBlurShare = blurShare;
  const int strength = static_cast<int>(static_cast<float>(Field::ReadInt(Field::kLowHealthBlurStrength)) * blurShare);
  const bool pushed = CBlurFilter::GetSingleton()->Set(
      m_playerIndex, strength, Field::ReadColour(Field::kLowHealthBlurColour), Field::ReadInt(Field::kLowHealthBlurOption),
      Field::ReadFloat(Field::kLowHealthBlurAmount), Field::ReadInt(Field::kLowHealthBlurOption2),
      Field::ReadInt(Field::kLowHealthBlurSwitches[0]) != 0, Field::ReadInt(Field::kLowHealthBlurSwitches[1]) != 0,
      Field::ReadInt(Field::kLowHealthBlurSwitches[2]) != 0, Field::ReadFloat(Field::kLowHealthBlurFade), true);
  if (pushed) ++m_lowHealthBlurPushes;
}

// Pops the bloom and every blur level the effects pushed.
void Player::RemoveLowHealthEffects() {
  if (!m_lowHealthEffectsActive) return;
  if (m_lowHealthBloomPushed) {
    CBloomFilter* bloom = CBloomFilter::GetSingleton();
    bloom->m_applyLast = 0;
    bloom->Pop(m_playerIndex, Field::ReadInt(Field::kLowHealthBloomPopFade));
  }
  PopLowHealthBlur();
  m_lowHealthEffectsActive = false;
  m_lowHealthBloomPushed = false;
}

void Player::PopLowHealthBlur() {
  for (; m_lowHealthBlurPushes > 0; --m_lowHealthBlurPushes) {
    CBlurFilter::GetSingleton()->Pop(m_playerIndex, Field::ReadFloat(Field::kLowHealthBlurPopFade));
  }
}
