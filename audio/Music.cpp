/*
 * Plays a level's music as one stream track and keeps the game's side of its state in s_music.
 * Music_LevelStart loads the map and music_Init builds the engine project and track on it; from
 * then on a trackResult of 0 lets calls through to the engine, until music_Cleanup resets it. The
 * volume sent is the product of bus, music and user volume. Music_Sync must run every frame,
 * because level holds, the tracked fade and the return from a special volume are counted there.
 */
#include "audio/Music.h"

#include <algorithm>
#include <cstdio>

#include "audio/Sound.h"
#include "core/FileFunctions.h"
#include "core/GameTicks.h"
#include "core/MEM2.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "sound/MusicEngine.h"

namespace {

constexpr unsigned kMusicTrack = 0x11000001u;  // project 0, first instance, track 0
constexpr int kMusicLatencyMs = 750;
constexpr int kMusicStreamChannel = 3;
constexpr float kMusicStreamSeconds = 1.5f;
constexpr int kNoMusic = -12;
constexpr uint32_t kMusicMemoryFlags = 0x400;
constexpr float kMsPerFrame = 1000.0f * kSecondsPerTick;
constexpr int kRestoreFadeMs = 500;
// Counted in Music_Sync calls, not in the frame ticks passed to it.
constexpr int kSpecialVolumeFrames = 15;

// Game music events 0..50: project bit 0x01000000 and the map's 24-bit event id.
constexpr unsigned kMusicEventCodes[51] = {
    0x01D54876, 0x01D27859, 0x01DB2A48, 0x01DC1967, 0x01B88C6A, 0x01BFBC73, 0x01B6EE30, 0x01B1DD6D, 0x010EC04E,
    0x0109F051, 0x01FFF9C9, 0x01F8C984, 0x01F19857, 0x01F6A7D6, 0x01923DDB, 0x01950D84, 0x019C5C65, 0x019B6BBA,
    0x012471B9, 0x01234164, 0x01D2AA6D, 0x01D59B72, 0x01DCCB2F, 0x01DBFB70, 0x01BF6E83, 0x01B85F6A, 0x01B10F39,
    0x01B63F54, 0x01092255, 0x010E133A, 0x01C99B35, 0x01CEAC18, 0x01C7FA07, 0x01C0CA26, 0x01A45F4B, 0x01A37014,
    0x01AA3E11, 0x01AD0E0E, 0x0112132D, 0x011523F0, 0x01880E41, 0x018F3D9E, 0x01866C7F, 0x01815C20, 0x01E5CA5B,
    0x01E2F992, 0x01EBA885, 0x01EC9808, 0x01538629, 0x0154B566, 0x01933CE9,
};

// The game's own copy of a fade. The engine is given the fade separately; current and step only
// follow it here, so that the next fade works out its step from about the right value.
struct MusicVolumeState {
  float target = 1.0f;
  float current = 1.0f;
  float frames = 0.0f;
  float step = 0.0f;
};

struct MusicState {
  uint8_t* map = nullptr;  // the level's map image, kept while the project lives
  int32_t mapBytes = 0;
  char mapPath[600] = {};
  int project = -1;
  int trackResult = kNoMusic;  // 0: the music track exists
  int currentEvent = -1;
  MusicVolumeState volume;
  float busVolume = 1.0f;
  float busPitch = 1.0f;
  float sustainSeconds = 0.0f;
  bool paused = false;
  int pausedScale = 100;  // the volume scale a pause holds back, given back on resume
  float userSfx = 1.0f;
  float userMusic = 1.0f;
  float storedMusic = -1.0f;  // the user's music volume while a special volume holds
  int specialCountdown = 0;
  int lastAsked = -1;
  int asked = 0;
};
MusicState s_music;

bool MusicFiles() { return s_music.trackResult == 0; }

// Sets the engine's volume scale; while paused it is kept for the resume, as the paused
// tracks stay silent.
void ApplyMusicScale(int scale) {
  if (s_music.paused) {
    s_music.pausedScale = scale;
  } else if (MusicFiles()) {
    KORU_volume(Koru::kMaskAll, scale);
  }
}

void* MusicAlloc(uint32_t bytes) { return MEM2_alloc("KoruAllocator", static_cast<int32_t>(bytes), kMusicMemoryFlags); }
void MusicFree(void* block) { MEM2_free(block); }

// The engine's volume scale (0..100) for a music volume of 0..1.
int MusicScale(float volume) {
  // With bus 0.5, volume 0.5 and user volume 1 the product is 25. The cast drops any fraction.
  const float scale = 100.0f * s_music.busVolume * volume * s_music.userMusic;
  return std::clamp(static_cast<int>(scale), 0, 100);
}

// The volume byte (0..127) a fade aims for.
int MusicFadeTarget(float volume) {
  return std::clamp(static_cast<int>(127.0f * s_music.busVolume * volume * s_music.userMusic), 0, 127);
}

void MusicUnloadMap() {
  if (s_music.map != nullptr) VOP_free(s_music.map);
  s_music.map = nullptr;
  s_music.mapBytes = 0;
}

}  // namespace

void Music_LevelStart(const char* soundFolder) {
  Music_LevelEnd();
  if (IsSoundDisabled() || soundFolder == nullptr) return;
  char streamPath[600];
  std::snprintf(s_music.mapPath, sizeof s_music.mapPath, "%smus_ctrl.mpf", soundFolder);
  std::snprintf(streamPath, sizeof streamPath, "%smus_str.mus", soundFolder);
  if (!FILE_exists(s_music.mapPath) || !FILE_exists(streamPath)) return;  // a level without music
  s_music.map = static_cast<uint8_t*>(FILE_loadsizez(s_music.mapPath, &s_music.mapBytes, kMusicMemoryFlags));
  if (s_music.map == nullptr || s_music.mapBytes <= 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed to load music cantorel file mpf or the mus file.\n");
    MusicUnloadMap();
    return;
  }
  music_Init(streamPath);
}

void Music_LevelEnd() {
  // The project was built on the map's memory, so the engine is shut down before the block is
  // freed.
  music_Cleanup();
  MusicUnloadMap();
}

void music_Init(const char* streamFile) {
  if (IsSoundDisabled() || s_music.map == nullptr) return;
  Koru::SetAllocator(MusicAlloc, MusicFree);
  KORU_vectortovesk5();
  KORU_vectortosnd();
  s_music.project = KORU_addmapfile(s_music.map, static_cast<uint32_t>(s_music.mapBytes), s_music.mapPath);
  if (s_music.project < 0) {
    s_music.trackResult = kNoMusic;
    return;
  }
  s_music.trackResult = KORU_createstreamtrack(kMusicTrack, streamFile, kMusicLatencyMs);
  // A created track counts only once KORU_createstreamimp succeeds too. If it fails, the code set
  // here overrides the 0, so the check below shuts the engine down and MusicFiles() stays false.
  if (s_music.trackResult == 0 && !KORU_createstreamimp(kMusicTrack, kMusicStreamChannel, kMusicStreamSeconds)) {
    PRINT_string(PRINT_CHANNEL_ALERT, "Failed creating music track (%d)\n", Koru::kNoBackEnd);
    KORU_destroy(Koru::kMaskAll);
    s_music.trackResult = Koru::kNoBackEnd;
  }
  if (s_music.trackResult != 0) {
    KORU_shutdown();
    return;
  }
  s_music.volume = MusicVolumeState{};
  s_music.currentEvent = -1;
  s_music.sustainSeconds = 0.0f;
  // The pause flag is cleared before the scale is applied; otherwise ApplyMusicScale would only
  // store the scale for a resume. Bus and user volumes carry over from the last level.
  s_music.paused = false;
  ApplyMusicScale(MusicScale(1.0f));
}

void music_Cleanup() {
  if (!MusicFiles()) return;
  KORU_destroy(Koru::kMaskAll);
  KORU_shutdown();
  s_music.trackResult = kNoMusic;
  s_music.currentEvent = -1;
  s_music.project = -1;
}

bool Music_IsPlaying() { return MusicFiles() && Koru::CurrentNode(kMusicTrack) >= 0; }

void MUSIC_Stop() {
  if (!MusicFiles()) return;
  KORU_clearallevents(Koru::kMaskAll);
  KORU_stop(Koru::kMaskAll);
  s_music.currentEvent = -1;
}

// A paused track stops where it is (pitch 0) and is also silenced, so that it holds no
// level in the output while it waits; the resume gives its volume scale back.
void MUSIC_Pause(bool on) {
  // A repeated call must not read the volume scale again: during a pause the engine's scale is 0,
  // and saving that would make the resume silent.
  if (on == s_music.paused) {
    if (MusicFiles()) KORU_pause(Koru::kMaskAll, on);
    return;
  }
  if (on) {
    const int scale = MusicFiles() ? Koru::VolumeScale(kMusicTrack) : -1;
    s_music.pausedScale = scale >= 0 ? scale : MusicScale(s_music.volume.target);
    if (MusicFiles()) {
      KORU_pause(Koru::kMaskAll, true);
      KORU_volume(Koru::kMaskAll, 0);
    }
    s_music.paused = true;
  } else {
    s_music.paused = false;
    if (MusicFiles()) {
      // The volume comes back before the pause is lifted, so that the track does not run on at
      // scale 0.
      KORU_volume(Koru::kMaskAll, s_music.pausedScale);
      KORU_pause(Koru::kMaskAll, false);
    }
  }
}

bool MUSIC_IsPaused() { return s_music.paused; }

void MUSIC_SetLevel(int level) {
  if (MusicFiles()) KORU_control(Koru::kMaskAll, std::clamp(level, 0, 127));
}

void MUSIC_SustainLevel(int level, float seconds) {
  // Written as a negated test so that NaN is turned away along with negative times.
  if (!(seconds >= 0.0f)) return;
  // While a hold runs, a new level is ignored and only the time changes, even to a shorter one.
  if (s_music.sustainSeconds <= 0.0f) MUSIC_SetLevel(level);
  s_music.sustainSeconds = seconds;
}

void MUSIC_SustainLevelUpdate(float frames) {
  if (s_music.sustainSeconds <= 0.0f) return;
  s_music.sustainSeconds -= kSecondsPerTick * frames;
  if (s_music.sustainSeconds <= 0.0f) {
    s_music.sustainSeconds = 0.0f;
    MUSIC_SetLevel(0);
  }
}

void MUSIC_SetLatency(int ms) {
  if (MusicFiles()) KORU_latency(kMusicTrack, std::clamp(ms, 50, 5000));
}

void MUSIC_SetVolume(float volume) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  // NaN is the one value unequal to itself; it becomes 0 before it reaches the integer casts.
  if (!(volume == volume)) volume = 0.0f;
  ApplyMusicScale(MusicScale(volume));
  s_music.volume = MusicVolumeState{volume, volume, 0.0f, 0.0f};
}

void MUSIC_SetBusVolume(float volume) {
  s_music.busVolume = std::clamp(volume, 0.0f, 1.0f);
  MUSIC_SetVolume(s_music.volume.target);
}

void MUSIC_SetBusPitch(float pitch) { s_music.busPitch = pitch; }

void MUSIC_Fade(float volume, int ms) {
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (MusicFiles()) KORU_fade(Koru::kMaskAll, MusicFadeTarget(volume), std::max(ms, 0), 1);
  MusicVolumeState& v = s_music.volume;
  v.target = volume;
  // Cut to whole frames. A fade shorter than one frame takes 2, which keeps the division below
  // from a zero divisor: from 1 to 0 in 2 frames the step is -0.5.
  v.frames = static_cast<float>(static_cast<int>(static_cast<float>(ms) / kMsPerFrame));
  if (v.frames <= 0.0f) v.frames = 2.0f;
  v.step = (v.target - v.current) / v.frames;
}

unsigned MUSIC_EventCode(int event) { return kMusicEventCodes[event >= 0 && event <= 50 ? event : 0]; }

int MUSIC_SendEvent(int event) {
  s_music.lastAsked = event;
  ++s_music.asked;
  if (IsSoundDisabled()) return 1;
  if (!MusicFiles()) return -1;
  // A repeat is skipped only while the track reports that it is not ready for a request; otherwise
  // the event is sent again.
  if (event == s_music.currentEvent) {
    KORUSTATUS status{};
    if (KORU_status(kMusicTrack, &status) == 0 && status.readyForRequest == 0) return 1;  // it plays
  }
  // A negative event, such as the -1 a checkpoint saves when no event is current, is counted above
  // but sends nothing.
  if (event < 0) return 1;
  KORU_clearallevents(kMusicTrack);
  // Shell shock and rally mode carry their own music volume: the effects volume
  // stands in for the music's while they last.
  if (event == 5 || event == 9) {
    // A second event 5 or 9 must not store again: userMusic already holds the effects volume, and
    // the user's own would be lost.
    if (s_music.storedMusic < 0.0f) {
      s_music.storedMusic = s_music.userMusic;
      s_music.userMusic = s_music.userSfx;
      MUSIC_SetVolume(s_music.volume.target);
    }
  } else if (event == 6 || event == 10) {
    s_music.specialCountdown = kSpecialVolumeFrames;
  }
  if (KORU_event(Koru::kMaskAll, MUSIC_EventCode(event)) >= 0) s_music.currentEvent = event;
  return 1;
}

void Music_Sync(float frames) {
  if (s_music.specialCountdown > 0 && --s_music.specialCountdown == 0 && s_music.storedMusic >= 0.0f) {
    s_music.userMusic = s_music.storedMusic;
    s_music.storedMusic = -1.0f;
    MUSIC_SetVolume(s_music.volume.target);
  }
  MUSIC_SustainLevelUpdate(frames);
  MusicVolumeState& v = s_music.volume;
  if (v.frames > 0.0f) {
    // Never counts past the end of the fade, and the last step lands on the target exactly,
    // without the rounding of the added steps.
    const float used = std::min(v.frames, std::max(frames, 0.0f));
    v.current += v.step * used;
    v.frames -= used;
    if (v.frames <= 0.0f) v.current = v.target;
  }
}

void Music_SetUserVolumes(float sfx, float music) {
  s_music.userSfx = std::clamp(sfx, 0.0f, 1.0f);
  // During a special volume the user's choice goes to the stored value, and takes effect when that
  // is given back.
  if (s_music.storedMusic >= 0.0f) {
    s_music.storedMusic = std::clamp(music, 0.0f, 1.0f);
  } else {
    s_music.userMusic = std::clamp(music, 0.0f, 1.0f);
  }
  MUSIC_SetVolume(s_music.volume.target);
}

void MUSIC_GetParametersForCheckpoint(int& event, float& volume) {
  event = s_music.currentEvent;
  volume = MusicFiles() ? s_music.volume.target : 0.0f;
}

void MUSIC_RestoreParametersFromCheckpoint(int event, float volume) {
  // The event goes first: events 5 and 9 can call MUSIC_SetVolume, which would end the tracked
  // fade and set the scale over it.
  MUSIC_SendEvent(event);
  MUSIC_Fade(volume, kRestoreFadeMs);
}

void SoundGetMusicEventID(int& event) { event = s_music.currentEvent; }

int MUSIC_GetLastSentEvent() { return s_music.lastAsked; }
int MUSIC_GetNumSentEvents() { return s_music.asked; }
int MUSIC_GetLatency() { return MusicFiles() ? Koru::Latency(kMusicTrack) : -1; }
int MUSIC_GetLevel() { return MusicFiles() ? Koru::ControlValue(kMusicTrack) : -1; }
float MUSIC_GetVolumeTarget() { return s_music.volume.target; }
