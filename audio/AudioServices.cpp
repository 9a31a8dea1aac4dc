/*
 * Connects the sound and music functions to the service tables of core and game by storing
 * function pointers, with small adapters where the signatures differ.
 */
#include "audio/AudioServices.h"

#include <cstdint>

#include "audio/Music.h"
#include "audio/Sound.h"
#include "audio/SoundPause.h"
#include "core/Services.h"
#include "game/Services.h"

namespace {

// Bit 0 effects, bit 1 streams, bit 2 music.
int SoundPauseStates() {
  return (SOUND_IsSfxPaused() ? 1 : 0) | (SOUND_IsStreamPaused() ? 2 : 0) |
         (MUSIC_IsPaused() ? 4 : 0);
}

// Takes the bits SoundPauseStates gives and sets all three pauses, so a clear bit resumes its
// group: 5 pauses effects and music and lets streams run.
void SetSoundPauseStates(int states) {
  SOUND_SfxPause((states & 1) != 0);
  SOUND_StreamPause((states & 2) != 0);
  MUSIC_Pause((states & 4) != 0);
}

void MusicParameters(int32_t* event, float* volume) {
  int value = 0;
  MUSIC_GetParametersForCheckpoint(value, *volume);
  *event = value;
}

}  // namespace

void FillAudioServices() {
  kestrel::core::Services& core = kestrel::core::g_services;
  core.soundSync = SoundSync;
  core.soundPauseStates = SoundPauseStates;
  core.setSoundPauseStates = SetSoundPauseStates;
  kestrel::game::Services& game = kestrel::game::g_services;
  game.soundPauseAll = SOUND_PauseAll;
  game.musicParameters = MusicParameters;
  game.musicRestoreParameters = MUSIC_RestoreParametersFromCheckpoint;
}
