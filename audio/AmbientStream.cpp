#include "audio/AmbientStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "audio/AmbientTrack.h"
#include "audio/Sound.h"
#include "core/FileFunctions.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "sound/SndFacade.h"
#include "sound/SndStream.h"
#include "sound/SndSystem.h"
#include "sound/SndVoice.h"

namespace {

// Two channels of 16-bit PCM buffered for about a second, for each of the two voices.
constexpr uint32_t kAmbientStreamBytes = 0x28000;
constexpr uint32_t kAmbientStreamMemoryFlags = 0x400;
constexpr int kAmbientRequests = 4;
constexpr int kAmbientMaxChannels = 2;
// The loop: the track stays queued this many times over.
constexpr int kAmbientQueuedCopies = 2;
// The level's effects bus hears the ambience at a quarter level.
constexpr int kAmbientFxLevel = 32;
// The selected track and, while a change fades it out, the one before it.
constexpr int kAmbientVoices = 2;

// One stream channel of the ambience and its buffer.
struct AmbientVoice {
  void* memory = nullptr;
  int channel = -1;
  std::string file;        // the stream file kept queued; empty: none (or fading out)
  float gain = 1.0f;       // 0..1 through its fade
  float gainStep = 0.0f;   // per tick: up while fading in, down while fading out
  float fadeOutFrom = 0.0f;  // while fading out: the volume it had at the change
  float appliedVolume = -1.0f;
};

struct AmbientStreamState {
  AmbientVoice voices[kAmbientVoices];
  int current = 0;       // the voice of the selected track
  int selections = -1;   // the track selection last followed
  bool paused = false;
};
AmbientStreamState s_ambient;

bool AmbientCreateChannel(AmbientVoice& voice) {
  if (voice.channel >= 0) return true;
  if (voice.memory == nullptr) return false;
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  options.fxLevel = kAmbientFxLevel;
  voice.channel = SNDSTRM_create(&options, kAmbientRequests, kAmbientMaxChannels, voice.memory, kAmbientStreamBytes);
  if (voice.channel >= 0) return true;
  PRINT_string(PRINT_CHANNEL_ALERT, "ambient track: no stream channel (%d)\n", voice.channel);
  voice.channel = -1;
  return false;
}

void AmbientDestroyChannel(AmbientVoice& voice) {
  if (voice.channel >= 0) SNDSTRM_destroy(voice.channel);
  voice.channel = -1;
  voice.file.clear();
  voice.gainStep = 0.0f;
  voice.appliedVolume = -1.0f;
}

void AmbientQueue(const AmbientVoice& voice) {
  SNDSTREAMSTATUS status{};
  if (SNDSTRM_status(voice.channel, &status) != 0) return;
  for (int queued = status.queuedRequests; queued < kAmbientQueuedCopies; ++queued) {
    if (SNDSTRM_queuefile(voice.channel, 0, voice.file.c_str(), 0) < 0) return;
  }
}

// The track heard fades out over the change's fade-out on its own channel while the
// new one starts on the other; without a fade-out (or with nothing heard) the new one
// takes the same channel at once. A voice still fading from an earlier change goes at
// once.
void AmbientFollowSelection(const AmbientTrackState& track) {
  s_ambient.selections = track.selections;
  AmbientVoice& old = s_ambient.voices[s_ambient.current];
  AmbientVoice& other = s_ambient.voices[1 - s_ambient.current];
  if (other.channel >= 0) AmbientDestroyChannel(other);
  if (!old.file.empty() && track.fadeOutTicks > 0 && AmbientCreateChannel(other)) {
    old.fadeOutFrom = std::max(old.appliedVolume, 0.0f);
    old.file.clear();
    old.gain = 1.0f;
    old.gainStep = -1.0f / static_cast<float>(track.fadeOutTicks);
    s_ambient.current = 1 - s_ambient.current;
  } else {
    SNDSTRM_purge(old.channel);
    old.file.clear();
    old.appliedVolume = -1.0f;
  }
  AmbientVoice& voice = s_ambient.voices[s_ambient.current];
  voice.appliedVolume = -1.0f;
  if (track.alias.empty()) return;
  char path[256];
  const int written = std::snprintf(path, sizeof(path), "%s%s.str", SoundDataPath(), track.alias.c_str());
  if (written <= 0 || written >= static_cast<int>(sizeof(path)) || !FILE_exists(path)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ambient track %s: no stream %s.str in the level's sound folder\n",
                 track.alias.c_str(), track.alias.c_str());
    return;
  }
  voice.file = path;
  voice.gain = track.fadeInTicks > 0 ? 0.0f : 1.0f;
  voice.gainStep = track.fadeInTicks > 0 ? 1.0f / static_cast<float>(track.fadeInTicks) : 0.0f;
  AmbientQueue(voice);
}

// Moves the voice through its fade and sends its volume when it changed: the selected
// track's at the track's volume, one fading out from where it was at the change. A
// voice that has faded out lets its channel go.
void AmbientUpdateVoice(AmbientVoice& voice, float volume, float timeStep) {
  if (voice.channel < 0) return;
  const bool fadingOut = voice.file.empty() && voice.gainStep < 0.0f;
  if (voice.file.empty() && !fadingOut) return;
  if (!s_ambient.paused) {
    voice.gain = std::clamp(voice.gain + voice.gainStep * std::max(timeStep, 0.0f), 0.0f, 1.0f);
  }
  if (fadingOut && voice.gain <= 0.0f) {
    AmbientDestroyChannel(voice);
    return;
  }
  const float applied = s_ambient.paused ? 0.0f : voice.gain * (fadingOut ? voice.fadeOutFrom : volume);
  if (applied != voice.appliedVolume) {
    SNDSYS_entercritical();
    SNDSTRM_setvol(voice.channel, -1, applied);
    SNDSYS_leavecritical();
    voice.appliedVolume = applied;
  }
  if (!voice.file.empty()) AmbientQueue(voice);
}

}  // namespace

void AmbientStream_InitMem() {
  for (AmbientVoice& voice : s_ambient.voices) {
    if (voice.memory == nullptr) {
      voice.memory = MEM2_alloc("SoundAmbienceStream", kAmbientStreamBytes, kAmbientStreamMemoryFlags);
    }
  }
}

void AmbientStream_FreeMem() {
  for (AmbientVoice& voice : s_ambient.voices) {
    if (voice.memory != nullptr) MEM2_free(voice.memory);
    voice.memory = nullptr;
  }
}

// The selected track's channel is made now; the other only when a change fades one
// track into the next.
bool AmbientStream_Start() {
  AmbientStream_Stop();
  if (!Snd::System::IsInited()) return false;
  s_ambient.current = 0;
  s_ambient.selections = -1;
  s_ambient.paused = false;
  return AmbientCreateChannel(s_ambient.voices[0]);
}

void AmbientStream_Update(float timeStep) {
  AmbientVoice& current = s_ambient.voices[s_ambient.current];
  if (current.channel < 0) return;
  const AmbientTrackState& track = AmbientTrack_GetState();
  // The queue calls take the engine lock themselves; the disc is asked outside it.
  if (track.selections != s_ambient.selections) AmbientFollowSelection(track);
  for (AmbientVoice& voice : s_ambient.voices) AmbientUpdateVoice(voice, track.volume, timeStep);
}

void AmbientStream_SetPaused(bool paused) {
  s_ambient.paused = paused;
  const float volume = AmbientTrack_GetState().volume;
  for (AmbientVoice& voice : s_ambient.voices) AmbientUpdateVoice(voice, volume, 0.0f);
}

void AmbientStream_Stop() {
  for (AmbientVoice& voice : s_ambient.voices) AmbientDestroyChannel(voice);
  s_ambient.current = 0;
  s_ambient.selections = -1;
}

int AmbientStream_Channel() { return s_ambient.voices[s_ambient.current].channel; }

int AmbientStream_FadingChannel() { return s_ambient.voices[1 - s_ambient.current].channel; }
