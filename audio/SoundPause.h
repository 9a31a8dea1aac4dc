#pragma once
// Pausing sound: effects, streams and music, read and set one by one (the disc-error
// screens save and restore them) or all at once. Main thread.
//
// Pausing effects halts every scheduled bank sound (volume and pitch 0), holds delays
// and buses and pauses the game sound events (impacts, whiz-bys, vehicles, voices);
// pausing streams halts the scheduled stream sounds; music pauses through its own
// calls (audio/Music.h). Pausing all also plays the default mix until the pause ends.

#include "audio/Music.h"

void SOUND_PauseAll(bool paused);
// Forgets every pause: each level's sound set-up starts its sounds, streams and mixes
// unpaused, so a pause left by what ran before (a reset, a movie) neither holds nor
// brings back an old mix.
void SOUND_ClearPause();
void SOUND_SfxPause(bool paused);
void SOUND_StreamPause(bool paused);
bool SOUND_IsSfxPaused();
bool SOUND_IsStreamPaused();
