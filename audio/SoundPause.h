#pragma once
// Pausing sound: effects, streams and music, read and set one by one (the disc-error
// screens save and restore them) or all at once. Main thread.
//
// With sound disabled (audio/Sound.h) nothing plays and pausing returns at once, so
// nothing is ever paused.

void SOUND_PauseAll(bool paused);
void SOUND_SfxPause(bool paused);
void SOUND_StreamPause(bool paused);
void MUSIC_Pause(bool paused);
bool SOUND_IsSfxPaused();
bool SOUND_IsStreamPaused();
bool MUSIC_IsPaused();
