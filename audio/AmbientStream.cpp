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

// Two channels of 16-bit PCM buffered for about a second.
constexpr uint32_t kAmbientStreamBytes = 0x28000;
constexpr uint32_t kAmbientStreamMemoryFlags = 0x400;
constexpr int kAmbientRequests = 4;
constexpr int kAmbientMaxChannels = 2;
// The loop: the track stays queued this many times over.
constexpr int kAmbientQueuedCopies = 2;
// The level's effects bus hears the ambience at a quarter level.
constexpr int kAmbientFxLevel = 32;

struct AmbientStreamState {
  void* memory = nullptr;
  int channel = -1;
  int selections = -1;  // the track selection last followed
  std::string file;     // the stream file of the selected track; empty: none
  float fade = 1.0f;    // 0..1 through the fade-in
  float fadeStep = 1.0f;
  float appliedVolume = -1.0f;
};
AmbientStreamState s_ambient;

void AmbientQueue() {
  SNDSTREAMSTATUS status{};
  if (SNDSTRM_status(s_ambient.channel, &status) != 0) return;
  for (int queued = status.queuedRequests; queued < kAmbientQueuedCopies; ++queued) {
    if (SNDSTRM_queuefile(s_ambient.channel, 0, s_ambient.file.c_str(), 0) < 0) return;
  }
}

void AmbientFollowSelection(const AmbientTrackState& track) {
  s_ambient.selections = track.selections;
  SNDSTRM_purge(s_ambient.channel);
  s_ambient.file.clear();
  s_ambient.appliedVolume = -1.0f;
  if (track.alias.empty()) return;
  char path[256];
  const int written = std::snprintf(path, sizeof(path), "%s%s.str", SoundDataPath(), track.alias.c_str());
  if (written <= 0 || written >= static_cast<int>(sizeof(path)) || !FILE_exists(path)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ambient track %s: no stream %s.str in the level's sound folder\n",
                 track.alias.c_str(), track.alias.c_str());
    return;
  }
  s_ambient.file = path;
  s_ambient.fade = track.fadeInTicks > 0 ? 0.0f : 1.0f;
  s_ambient.fadeStep = track.fadeInTicks > 0 ? 1.0f / static_cast<float>(track.fadeInTicks) : 1.0f;
  AmbientQueue();
}

}  // namespace

void AmbientStream_InitMem() {
  if (s_ambient.memory == nullptr) {
    s_ambient.memory = MEM2_alloc("SoundAmbienceStream", kAmbientStreamBytes, kAmbientStreamMemoryFlags);
  }
}

void AmbientStream_FreeMem() {
  if (s_ambient.memory != nullptr) MEM2_free(s_ambient.memory);
  s_ambient.memory = nullptr;
}

bool AmbientStream_Start() {
  AmbientStream_Stop();
  if (s_ambient.memory == nullptr || !Snd::System::IsInited()) return false;
  SNDPLAYOPTS options;
  SNDplaysetdef(&options);
  options.fxLevel = kAmbientFxLevel;
  s_ambient.channel = SNDSTRM_create(&options, kAmbientRequests, kAmbientMaxChannels, s_ambient.memory,
                                     kAmbientStreamBytes);
  if (s_ambient.channel < 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "ambient track: no stream channel (%d)\n", s_ambient.channel);
    s_ambient.channel = -1;
    return false;
  }
  s_ambient.selections = -1;
  return true;
}

void AmbientStream_Update(float timeStep) {
  if (s_ambient.channel < 0) return;
  const AmbientTrackState& track = AmbientTrack_GetState();
  // The queue calls take the engine lock themselves; the disc is asked outside it.
  if (track.selections != s_ambient.selections) AmbientFollowSelection(track);
  if (s_ambient.file.empty()) return;
  s_ambient.fade = std::min(1.0f, s_ambient.fade + s_ambient.fadeStep * std::max(timeStep, 0.0f));
  const float volume = s_ambient.fade * track.volume;
  if (volume != s_ambient.appliedVolume) {
    SNDSYS_entercritical();
    SNDSTRM_setvol(s_ambient.channel, -1, volume);
    SNDSYS_leavecritical();
    s_ambient.appliedVolume = volume;
  }
  AmbientQueue();
}

void AmbientStream_Stop() {
  if (s_ambient.channel >= 0) SNDSTRM_destroy(s_ambient.channel);
  s_ambient.channel = -1;
  s_ambient.file.clear();
  s_ambient.selections = -1;
}

int AmbientStream_Channel() { return s_ambient.channel; }
