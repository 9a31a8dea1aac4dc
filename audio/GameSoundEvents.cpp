#include "audio/GameSoundEvents.h"

#include <cmath>

#include "core/CMatrix.h"
#include "core/MathFun.h"

namespace {

int s_aliasEventsSent = 0;
uint32_t s_lastAlias = 0;
const SceneNode* s_lastAliasNode = nullptr;
float s_lastAliasPitch = 1.0f;
int s_foleyEventsSent = 0;
OpCodesSoundEvent s_lastFoley;
int s_gunshotEventsSent = 0;
int s_impactSoundsPlayed = 0;
int s_lastImpactSoundIndex = -1;

}  // namespace

uint32_t SoundAliasEvent::SendEvent() {
  ++s_aliasEventsSent;
  s_lastAlias = m_alias;
  s_lastAliasNode = m_node;
  s_lastAliasPitch = m_pitchScale;
  return 0;
}

void SoundAliasEvent::EndEvent(uint32_t) {}

int SoundAliasEvent::GetNumSent() { return s_aliasEventsSent; }
uint32_t SoundAliasEvent::GetLastAlias() { return s_lastAlias; }
const SceneNode* SoundAliasEvent::GetLastSceneNode() { return s_lastAliasNode; }
float SoundAliasEvent::GetLastPitchScale() { return s_lastAliasPitch; }

uint32_t OpCodesSoundEvent::SendEvent() const {
  ++s_foleyEventsSent;
  s_lastFoley = *this;
  return 0;
}

int OpCodesSoundEvent::GetNumSent() { return s_foleyEventsSent; }
const OpCodesSoundEvent& OpCodesSoundEvent::GetLastSent() { return s_lastFoley; }

uint32_t GunshotSoundEvent::SendEvent() {
  ++s_gunshotEventsSent;
  return 0;
}

void GunshotSoundEvent::EndEvent(uint32_t) {}

int GunshotSoundEvent::GetNumSent() { return s_gunshotEventsSent; }

void PlayImpactSound(int soundIndex, int, const CVector3&, bool, bool) {
  ++s_impactSoundsPlayed;
  s_lastImpactSoundIndex = soundIndex;
}

int GetNumImpactSoundsPlayed() { return s_impactSoundsPlayed; }

int GetLastImpactSoundIndex() { return s_lastImpactSoundIndex; }

int32_t GetAzimuth(const CVector3& position, const CMatrix& listener) {
  const CVector3 offset = position - listener.GetPos();
  const float ahead = offset.Dot(listener.GetFront());
  const float right = offset.Dot(listener.GetRight());
  if (ahead == 0.0f && right == 0.0f) return 0;
  float turns = std::atan2(right, ahead) / kestrel::core::kTwoPi;
  if (turns < 0.0f) turns += 1.0f;
  return static_cast<int32_t>(turns * 65536.0f) & 0xFFFF;
}
