#pragma once
// Pausing sound: effects, streams and music, read and set one by one (the disc-error
// screens save and restore them) or all at once. Main thread.
//
// Pausing effects halts every scheduled bank sound (volume and pitch 0) and holds
// delays and buses; pausing streams halts the scheduled stream sounds; music pauses
// through its own calls (audio/Music.h).

#include "audio/Music.h"

void SOUND_PauseAll(bool paused);
void SOUND_SfxPause(bool paused);
void SOUND_StreamPause(bool paused);
bool SOUND_IsSfxPaused();
bool SOUND_IsStreamPaused();
