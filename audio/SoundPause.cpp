#include "audio/SoundPause.h"

void SOUND_PauseAll(bool) {}
void SOUND_SfxPause(bool) {}
void SOUND_StreamPause(bool) {}
void MUSIC_Pause(bool) {}
bool SOUND_IsSfxPaused() { return false; }
bool SOUND_IsStreamPaused() { return false; }
bool MUSIC_IsPaused() { return false; }
