#pragma once
// The game's music: one streamed track of the music engine (sound/MusicEngine.h) on
// the level's music map (`mus_ctrl.mpf`) and music stream (`mus_str.mus`), steered by
// the game's numbered music events 0..50 (each mapped to an event of the map) and by
// the control value the map's branches choose by (the music "level"). Main thread.
//
// A level without the two files has no music: every call returns at once (events
// answer -1).

// Level start and end (the audio front end calls them): loads the map and starts the
// track on the stream file of the level's sound folder; stops and unloads it all.
void Music_LevelStart(const char* soundFolder);
void Music_LevelEnd();
// Per frame (frame ticks): the special-volume countdown, the level sustain and the
// volume state.
void Music_Sync(float frames);
// The user's effects and music volumes (0 to 1).
void Music_SetUserVolumes(float sfx, float music);
bool Music_IsPlaying();

// The engine's life around a stream file, for a map already loaded.
void music_Init(const char* streamFile);
void music_Cleanup();

void MUSIC_Stop();
void MUSIC_Pause(bool on);
bool MUSIC_IsPaused();
// The control value of the music (clamped to 0..127).
void MUSIC_SetLevel(int level);
// Holds a control value for `seconds` (a running hold only has its time renewed);
// when it runs out the value falls back to 0.
void MUSIC_SustainLevel(int level, float seconds);
void MUSIC_SustainLevelUpdate(float frames);
void MUSIC_SetLatency(int ms);
void MUSIC_SetVolume(float volume);
void MUSIC_SetBusVolume(float volume);
void MUSIC_SetBusPitch(float pitch);
void MUSIC_Fade(float volume, int ms);
// Sends game music event n (above 50: event 0's code). 1, or -1 without music files.
int MUSIC_SendEvent(int event);
// The engine's event code of game music event n.
unsigned MUSIC_EventCode(int event);

// The current music event (-1: none) and the music volume's target (0 to 1).
void MUSIC_GetParametersForCheckpoint(int& event, float& volume);
// Resends the saved event and fades to the saved volume over 500 ms.
void MUSIC_RestoreParametersFromCheckpoint(int event, float volume);
void SoundGetMusicEventID(int& event);

// The last event asked for (-1 before the first) and the number asked for since
// start-up, whether or not a level has music.
int MUSIC_GetLastSentEvent();
int MUSIC_GetNumSentEvents();
// The music latency and control value now (-1 without music).
int MUSIC_GetLatency();
int MUSIC_GetLevel();
// The volume the music is set or fading to (0 to 1), whether or not a level has music.
float MUSIC_GetVolumeTarget();
