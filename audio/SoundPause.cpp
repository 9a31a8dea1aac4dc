#include "audio/SoundPause.h"

#include "audio/Sound.h"
#include "audio/SoundMan.h"

namespace {

bool s_sfxPaused = false;
bool s_streamPaused = false;

}  // namespace

void SOUND_PauseAll(bool paused) {
  SOUND_SfxPause(paused);
  SOUND_StreamPause(paused);
  MUSIC_Pause(paused);
}

void SOUND_SfxPause(bool paused) {
  if (IsSoundDisabled() || paused == s_sfxPaused) return;
  s_sfxPaused = paused;
  Vantor::SoundMan::Instance()->PauseBankSounds(paused);
}

void SOUND_StreamPause(bool paused) {
  if (IsSoundDisabled() || paused == s_streamPaused) return;
  s_streamPaused = paused;
  Vantor::SoundMan::Instance()->PauseStreams(paused);
}

bool SOUND_IsSfxPaused() { return s_sfxPaused; }
bool SOUND_IsStreamPaused() { return s_streamPaused; }
