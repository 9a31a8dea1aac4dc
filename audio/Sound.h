#pragma once
// Game audio's front end: the sound system's lifecycle around a level, its volumes
// and the master-volume fade. Main thread.
//
// The program has no sound engine, so sound is always disabled: every entry
// returns at once, as the front end does while sound is disabled. Start-up reports
// that (-11), a master fade is finished at once, and SoundSync has nothing to advance.

// What SoundInit and SoundClose return while sound is disabled.
constexpr int kSoundDisabled = -11;

// True: no sound is produced (always: the program has no sound engine).
bool IsSoundDisabled();

// Allocates the sound engine's memory blocks (none while disabled).
void SoundInitMem();
// Starts the sound engine for an output mode (the settings' sound mode): 0 when
// started, -1 without a data path, kSoundDisabled while disabled.
int SoundInit(int mode);
// The level restart: music stopped, streams rebuilt, pause flags cleared.
void SoundQuickRestart();
// Shuts the sound engine down: 0, -8 when it never started, kSoundDisabled while
// disabled.
int SoundClose();
// The user's effects and music volumes (0 to 1).
void SoundSetVolumes(float sfx, float music);
// Sets the master volume (0 to 127).
void SoundSetMasterVolume(int volume);
// Fades the master volume to `target` (0 to 127) over `milliseconds`.
void SoundFadeMasterVolume(int target, int milliseconds);
// True once the master fade has reached its target (at once while disabled).
bool SoundFadeMasterVolumeFinished();
// The per-frame housekeeping (time step in ticks; blocking waits pass 0): sound-bank
// loads, music and the master fade. Nothing while disabled.
void SoundSync(float timeStep);
// The level's end: its streams, sound banks, music and ambient track are released.
void Sound_CloseLevelStreamsAndObjects();
