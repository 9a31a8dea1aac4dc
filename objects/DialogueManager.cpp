#include "objects/DialogueManager.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "audio/GameSoundEvents.h"
#include "audio/NPCVocalMan.h"
#include "core/Print.h"
#include "objects/EncounterManager.h"
#include "objects/IAgentBody.h"
#include "scene/CScene.h"
#include "scene/SceneNode.h"

namespace AI {

namespace {

struct AskedCalls {
  int32_t lastCall = -1;
  const IAgentBody* lastSpeaker = nullptr;
  int count = 0;
};

struct VoicedCalls {
  DialogueManager::VoiceCallRecord last;
  const IAgentBody* lastSpeaker = nullptr;
  int count = 0;
};

constinit AskedCalls s_asked;
constinit VoicedCalls s_voiced;
constinit DialogueManager::Tuning g_aidTunableParameters[VoiceCall::kCount] = {};

// The distance in whole metres: one that is not a number or below the smallest normal
// float counts as infinite, and an infinite one is the largest the word holds.
int32_t WholeMetres(float distance) {
  if (!(distance >= FLT_MIN) || distance >= static_cast<float>(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(distance);
}

}  // namespace

void DialogueManager::InitClass() {}

DialogueManager::Tuning& DialogueManager::GetTuning(int32_t call) {
  static Tuning outside;
  if (call < 0 || call >= VoiceCall::kCount) {
    outside = Tuning{};
    return outside;
  }
  return g_aidTunableParameters[call];
}

void DialogueManager::InitTunableParameters() {
  for (Tuning& tuning : g_aidTunableParameters) tuning = Tuning{};
}

bool DialogueManager::PassesFrequencyGate(int32_t call) {
  if (call < VoiceCall::kFirstGated || call > VoiceCall::kLastGated) return true;
  Tuning& tuning = g_aidTunableParameters[call];
  const int32_t period = tuning.period;
  if (period <= 0) return false;
  // The counter runs round the largest multiple of the period not above 100, so the
  // first request after start-up passes and then one in every `period`.
  const int32_t round = (100 / period) * period;
  if (round <= 0) return false;
  const int32_t count = tuning.counter % round;
  tuning.counter = count + 1;
  return count % period == 0;
}

int32_t DialogueManager::PlayAID(int32_t call, const IAgentBody* speaker) {
  if (speaker != nullptr) {
    s_asked.lastCall = call;
    s_asked.lastSpeaker = speaker;
    ++s_asked.count;
  }
  if (!PassesFrequencyGate(call)) return 1;

  // A missing speaker has no voice.
  const VoiceCall::Voice* voice = speaker != nullptr ? VoiceCall::FindVoice(speaker->GetVoiceType()) : nullptr;
  if (voice != nullptr && voice->side == VoiceCall::Side::kAllied && EncounterManager::IsAlliedAIDDisabled())
    return -1;
  if (voice != nullptr && voice->side == VoiceCall::Side::kAxis && EncounterManager::IsAxisAIDDisabled()) return -1;
  if (voice == nullptr) {
    SysPrintMsg("AID: No VoiceType specified for this soldier, bailing out!\n");
    return -1;
  }

  const CVector3 speakerPosition = speaker->GetBodyNode().GetTMLocalToWorld().GetPos();
  const SceneNode* player = CScene::g_scene.GetNumAvatars() > 0 ? CScene::g_scene.GetAvatar(0) : nullptr;
  VoiceCallRecord record;
  record.call = call;
  record.voiceIndex = voice->index;
  if (player != nullptr) {
    const CMatrix& listener = player->GetTMLocalToWorld();
    record.azimuth = GetAzimuth(speakerPosition, listener) & 0xFFFF;
    record.distance = WholeMetres(speakerPosition.Distance(listener.GetPos()));
  }
  return VoiceCallEvent(record, speaker);
}

int32_t DialogueManager::VoiceCallEvent(const VoiceCallRecord& record, const IAgentBody* speaker) {
  const bool known = record.call >= 0 && record.call < VoiceCall::kCount;
  PRINT_string(PRINT_CHANNEL_VOICE, "AID: voice %d says call %d (%s) at azimuth %d, %d m\n", record.voiceIndex,
               record.call, known ? VoiceCall::kDescriptions[record.call].code : "?", record.azimuth,
               record.distance);
  AiVocalsSoundEvent event(record.call, record.voiceIndex, record.azimuth, record.distance);
  SceneNodeSoundEmitter emitter;
  if (speaker != nullptr) emitter.SetSceneNode(const_cast<SceneNode*>(&speaker->GetBodyNode()));
  event.SetEmitter(&emitter);
  s_voiced.last = record;
  s_voiced.lastSpeaker = speaker;
  ++s_voiced.count;
  // The game decided the call is said; whether the audio plays it (its gates, a soldier
  // already speaking, a missing alias, sound off) only decides whether it is heard.
  static_cast<void>(event.SendEvent64());
  return s_voiced.count;
}

const DialogueManager::VoiceCallRecord& DialogueManager::GetLastVoiced() { return s_voiced.last; }
const IAgentBody* DialogueManager::GetLastVoicedSpeaker() { return s_voiced.lastSpeaker; }
int DialogueManager::GetNumVoiced() { return s_voiced.count; }
int32_t DialogueManager::GetLastCall() { return s_asked.lastCall; }
const IAgentBody* DialogueManager::GetLastSpeaker() { return s_asked.lastSpeaker; }
int DialogueManager::GetNumCalls() { return s_asked.count; }

}  // namespace AI
