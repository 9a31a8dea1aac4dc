#pragma once
// Game audio's front end: the sound system's lifecycle around a level, its volumes
// and the master-volume fade. Main thread.
//
// Start-up brings the sound engine up as the game orders it (engine memory, options,
// heaps, then Init) for each level, loads the level's effects definition
// ("audiofx0.fx" of its sound folder) onto the engine's effects bus and opens the
// stream channel the level's ambient track plays on (AmbientStream.h); the level's
// static sound bank, which the level sound loader (TLT.h) loads, is registered with the
// engine and played by its patch numbers. The front end reads no alias table, schedule
// or music: their entries return at once.

#include <cstdint>

// What SoundInit and SoundClose return while sound is disabled.
constexpr int kSoundDisabled = -11;

// True when sound is disabled: a level without a data path disables it until
// SoundDisable(false).
bool IsSoundDisabled();
void SoundDisable(bool on);

// Allocates each memory block of the sound engine that is not allocated.
void SoundInitMem();
// Frees them (the engine must be stopped).
void SoundFreeMem();
// Starts the sound engine for an output mode (the settings' sound mode: 2 surround,
// 1 stereo, 0 mono): 0 when started, -1 without a data path (sound then disabled),
// kSoundDisabled while disabled.
int SoundInit(int mode);
// The level's sound folder ("<data path>/sound/"); "" before SoundInit.
const char* SoundDataPath();
// The level restart: music stopped, streams rebuilt, pause flags cleared.
void SoundQuickRestart();
// Shuts the sound engine down: 0, -8 when it never started, kSoundDisabled while
// disabled.
int SoundClose();
// Registers the level's static bank (`image` of `size` bytes, from the level's sound
// folder, kept until the level ends): its engine bank handle, or -1 when the engine
// refuses it (the reason is said, naming the file) or sound is disabled.
int SoundLoadStaticBank(void* image, int32_t size, const char* file);
// The static bank's engine handle; -12 when none is registered.
int SoundStaticBankHandle();
// The user's effects and music volumes (0 to 1).
void SoundSetVolumes(float sfx, float music);
// Sets the master volume (0 to 127).
void SoundSetMasterVolume(int volume);
// Fades the master volume to `target` (0 to 127) over `milliseconds`.
void SoundFadeMasterVolume(int target, int milliseconds);
// True once the master fade has reached its target (at once while disabled).
bool SoundFadeMasterVolumeFinished();
// The per-frame housekeeping (time step in ticks; blocking waits pass 0): the ambient
// track's stream; sound-bank loads, music and the master fade have nothing to do.
void SoundSync(float timeStep);
// The level's end: its sound banks are removed and freed, its ambient track released.
void Sound_CloseLevelStreamsAndObjects();
