/*
 * Turns pause requests into calls on the sound manager, the game sound events, the ambient stream
 * and the music. Separate flags for effects, streams and the whole keep a repeated request from
 * saving the mix or pausing the same sounds twice.
 */
#include "audio/SoundPause.h"

#include "audio/AmbientStream.h"
#include "audio/AudioBus.h"
#include "audio/GameSoundEvents.h"
#include "audio/Sound.h"
#include "audio/SoundMan.h"

namespace {

bool s_sfxPaused = false;
bool s_streamPaused = false;
bool s_allPaused = false;

}  // namespace

void SOUND_PauseAll(bool paused) {
  if (IsSoundDisabled()) return;
  // The pause plays the default mix; resuming brings back the one that was active.
  if (paused && !s_allPaused) {
    SaveCurrentBuss();
    ResetBusses();
  } else if (!paused && s_allPaused) {
    RestoreLastBuss();
  }
  s_allPaused = paused;
  SOUND_SfxPause(paused);
  SOUND_StreamPause(paused);
  MUSIC_Pause(paused);
}

// Resets the flags alone: no resume call goes out and no saved mix is restored.
void SOUND_ClearPause() {
  s_sfxPaused = false;
  s_streamPaused = false;
  s_allPaused = false;
}

void SOUND_SfxPause(bool paused) {
  if (IsSoundDisabled() || paused == s_sfxPaused) return;
  s_sfxPaused = paused;
  Vantor::SoundMan::Instance()->PauseBankSounds(paused);
  Qor3SoundEvent::Pause(paused);
}

void SOUND_StreamPause(bool paused) {
  if (IsSoundDisabled() || paused == s_streamPaused) return;
  s_streamPaused = paused;
  Vantor::SoundMan::Instance()->PauseStreams(paused);
  AmbientStream_SetPaused(paused);
}

bool SOUND_IsSfxPaused() { return s_sfxPaused; }
bool SOUND_IsStreamPaused() { return s_streamPaused; }
