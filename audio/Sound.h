#pragma once
// Game audio's front end: the sound system's lifecycle around a level, its volumes
// and the master-volume fade. Main thread.
//
// Start-up brings the sound engine up as the game orders it (engine memory, options,
// heaps, then Init) for each level, loads the level's effects definition
// ("audiofx0.fx" of its sound folder) onto the engine's effects bus and opens the
// stream channel the level's ambient track plays on (AmbientStream.h); the level's
// static sound bank, which the level sound loader (TLT.h) loads, is registered with the
// engine; the level's alias and bus tables ("audio.ubr", "audio.bus") go to the sound
// manager, whose schedule plays the sounds the game asks for by alias. The front end
// plays no music: its entries return at once.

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
// The level restart: every scheduled sound stops and is freed, and the stream
// channels are made again.
void SoundQuickRestart();
// Shuts the sound engine down: 0, -8 when it never started, kSoundDisabled while
// disabled.
int SoundClose();
// Registers the level's static bank (`image` of `size` bytes, from the level's sound
// folder, kept until the level ends): its engine bank handle, or -1 when the engine
// refuses it (the reason is said, naming the file) or sound is disabled.
int SoundLoadStaticBank(void* image, int32_t size, const char* file);
// Takes a static bank the engine's asynchronous loader registered (its handle and
// image, freed with the bank): the handle, or -1 while sound is off.
int SoundAdoptStaticBank(int handle, void* image);
// The static bank's engine handle; -12 when none is registered.
int SoundStaticBankHandle();
// Registers the level's auxiliary static bank (a.abk, bank type 28; `image` kept until
// the level ends): its handle, or -1 (refused, said naming the file, or sound off).
int SoundLoadAuxStaticBank(void* image, int32_t size, const char* file);
// The user's effects and music volumes (0 to 1).
void SoundSetVolumes(float sfx, float music);
// Sets the master volume (0 to 127).
void SoundSetMasterVolume(int volume);
// Fades the master volume to `target` (0 to 127) over `milliseconds`.
void SoundFadeMasterVolume(int target, int milliseconds);
// True once the master fade has reached its target (at once while disabled).
bool SoundFadeMasterVolumeFinished();
// The per-frame housekeeping (time step in ticks; blocking waits pass 0): the variety
// bank loads and the ambient track's stream; music and the master fade have nothing
// to do.
void SoundSync(float timeStep);
// The level's alias and bus tables: read from its sound folder and handed to the sound
// manager (a level without "audio.ubr" plays nothing by alias); released again.
void Sound_InitUBRControlFiles();
void Sound_CloseUBRControlFiles();
// Starts the sound manager's schedule for the level, splits the stream buffer into
// its stream channels and mounts the level stream archive (Str.ast of the sound
// folder) that streamed aliases play; a level with aliases but no archive says so.
void Sound_InitLevelStreamsAndObjects();
// The level's end: every scheduled sound stops and is freed, the tables are released,
// the sound banks removed and freed, the ambient track released.
void Sound_CloseLevelStreamsAndObjects();
