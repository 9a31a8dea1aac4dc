// The player's own sounds: each context sound is a foley movement on the surface
// under the player's feet, an alias at the player's node, or nothing; footsteps
// paced by the distance walked, each heard by the AI.
#include <cmath>

#include "audio/GameSoundEvents.h"
#include "objects/EncounterManager.h"
#include "player/Player/ContextSound.h"
#include "player/Player/Player.h"
#include "player/tuning/PlayerTuning.h"

namespace {

struct ContextSoundEntry {
  int32_t foleyKind;  // the movement kind of a foley sound; -1: an alias or nothing
  uint32_t alias;     // 0 with no foley kind: nothing
};

constexpr ContextSoundEntry kContextSounds[ContextSound::kCount] = {
    {13, 0},          {14, 0},          {15, 0},          {16, 0},          {17, 0},
    {18, 0},          {-1, 0},          {-1, 0x98466903}, {-1, 0x0C21C808}, {-1, 0x0FF0BF82},
    {-1, 0x94355D73}, {-1, 0xE4B45508}, {-1, 0x834C2AB6}, {5, 0},           {4, 0},
    {-1, 0x78D1DF3D}, {-1, 0x66D59CE7}, {-1, 0},          {-1, 0},          {-1, 0x1B22BB19},
    {-1, 0x09C18245}, {-1, 0xC010D445}, {-1, 0x71082B2B}, {-1, 0xEDF933F1}, {-1, 0x888C6F7A},
    {-1, 0x0F3E6765}, {-1, 0xBEE7703B}, {-1, 0x4F78379A},
};

constexpr float kFootstepStride = 1.5f;
// How the pace of the steps (horizontal units per frame) raises their pitch and
// lowers their volume.
constexpr float kFootstepSpeedScale = 0.4f * 10.0f;
constexpr float kFootstepPitch = 0.8f;
constexpr float kSprintFootstepPitch = 0.4f;
// Foley movement kinds of a footstep: 8 minus the stance.
constexpr int32_t kFootstepKindBase = 8;

}  // namespace

void Player::PlaySound(int contextSound) {
  m_lastContextSound = contextSound;
  if (contextSound < 0 || contextSound >= ContextSound::kCount) return;
  const ContextSoundEntry& entry = kContextSounds[contextSound];
  if (entry.foleyKind >= 0) {
    OpCodesSoundEvent foley;
    foley.surface = m_movement.GetSurfaceType();
    foley.opcode = entry.foleyKind;
    foley.SendEvent();
    return;
  }
  if (entry.alias == 0) return;
  SceneNodeSoundEmitter emitter;
  emitter.SetSceneNode(this);
  const uint32_t handle = SoundAliasEvent(entry.alias, emitter, 1.0f).SendEvent();
  if (contextSound == ContextSound::kZoomStep) m_zoomSoundHandle = handle;
  if (contextSound == ContextSound::kParachuteOpened) m_parachuteSoundHandle = handle;
}

void Player::StopSound(int contextSound) {
  uint32_t* handle = contextSound == ContextSound::kZoomStep         ? &m_zoomSoundHandle
                     : contextSound == ContextSound::kParachuteOpened ? &m_parachuteSoundHandle
                                                                      : nullptr;
  if (handle == nullptr) return;
  SoundAliasEvent::EndEvent(*handle);
  *handle = 0;
}

void Player::UpdateFootstepSounds(float) {
  const CVector3 position = GetPosition();
  if ((position - m_footstepPosition).Length() < kFootstepStride) return;
  m_footstepPosition = position;
  if (!IsEnabled(kSupportedFlag | kProbeSupportFlag)) return;
  const CVector3& velocity = m_movement.GetVelocity();
  const float speed = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y);
  const float k = kFootstepSpeedScale * speed;
  OpCodesSoundEvent foley;
  foley.surface = m_movement.GetSurfaceType();
  foley.opcode = kFootstepKindBase - m_stance;
  foley.volumeScale = 1.0f - k;
  foley.pitchScale = (IsEnabled(kSprintingFlag) ? kSprintFootstepPitch : kFootstepPitch) + k;
  foley.SendEvent();
  const float radius = m_stance == kStanceStanding    ? g_playerTuning.footstepLoudness[0]
                       : m_stance == kStanceCrouching ? g_playerTuning.footstepLoudness[1]
                       : m_stance == kStanceProne     ? g_playerTuning.footstepLoudness[2]
                                                      : 0.0f;
  AI::EncounterManager::AISoundEventNotify(this, position, radius, false);
}
