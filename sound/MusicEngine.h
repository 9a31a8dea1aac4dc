#pragma once
// The interactive music engine. A loaded music map (sound/MusicMap.h) is a project;
// each project has up to 24 tracks that walk the map's node graph and play its
// segments through a back end (sound/MusicBackEnd.h). The game steers the music with
// events (each runs a small action program) and with a per-track control value that
// chooses branches.
//
// Selection masks name what an operation applies to: bits 23..0 tracks, 27..24
// project numbers, 31..28 instances (the n-th loaded copy of a project). -1 selects
// everything.
//
// Threads: public calls and the 50 ms task run on the main thread, the 100 Hz timer
// pass on the sound engine's thread. All of them take the engine's one recursive
// mutex; the two passes only try it and skip when it is held, so the engine thread
// never waits for the main thread. When both locks are taken the music lock comes
// first, then the sound engine's critical section.
//
// Results: 0, a count or a handle on success; the negative codes below otherwise.

#include <cstdint>

namespace Koru {

enum Result : int {
  kRefused = -1,          // map refused, nothing found
  kBadArgument = -8,      // no such project or track, bad argument
  kInUse = -13,           // slot in use, table full
  kNoLoader = -14,        // no back end for loading
  kLockFailed = -18,
  kNoBackEnd = -39,       // no back end (status), file load failed
  kNoMemory = -108,
  kAlreadyLoaded = -188,  // sub-bank already loaded
  kNotYet = -9999,        // retry on a later pass
};

inline constexpr uint32_t kMaskTracks = 0x00FFFFFFu;
inline constexpr uint32_t kMaskProjects = 0x0F000000u;
inline constexpr uint32_t kMaskInstances = 0xF0000000u;
inline constexpr uint32_t kMaskAll = 0xFFFFFFFFu;

}  // namespace Koru

// What the back end reports of a track (times in ms).
struct KORUSTATUS {
  int32_t currentNode;
  int32_t reserved1;
  int32_t currentBeat;  // 1-based
  int32_t reserved3;
  int32_t reserved4;
  int32_t readyForRequest;
  int32_t segmentLength;
  int32_t msPerBar;
  int32_t msPerBeat;
  int32_t timeRemaining;
  int32_t timeToNextBar;
  int32_t timeToNextBeat;
  int32_t timeBuffered;
  int32_t playHandle;
};
static_assert(sizeof(KORUSTATUS) == 14 * 4);

// Loads a map image (kept in place until its project is destroyed); the project
// number, or -1 for a refused map (the reason goes to the sound channel with `name`).
int KORU_addmapfile(uint8_t* image, uint32_t size, const char* name);
// Deletes the selected tracks; projects left with none are freed. Tracks deleted.
int KORU_destroy(uint32_t mask);
// Destroys every project's tracks named without track bits; 1 when the engine then
// stopped (back ends deleted), 0 when tracks remain.
int KORU_shutdown();
// Creates the one track the mask selects (track, project and instance bits) playing
// from the music stream `file`, with its latency in ms.
int KORU_createstreamtrack(uint32_t mask, const char* file, int latencyMs);
// Gives the selected track its stream back end on a stream channel of `seconds` of
// buffer; true on success.
bool KORU_createstreamimp(uint32_t mask, int channel, float seconds);
int KORU_numtracks(uint32_t mask);
int KORU_control(uint32_t mask, int value);
int KORU_latency(uint32_t mask, int ms);
int KORU_pause(uint32_t mask, bool on);
int KORU_stop(uint32_t mask);
int KORU_status(uint32_t mask, KORUSTATUS* status);
int KORU_event(uint32_t mask, uint32_t code);
int KORU_clearallevents(uint32_t mask);
int KORU_volume(uint32_t mask, int scale);
int KORU_fade(uint32_t mask, int target, int durationMs, int curve);
// Installs the platform back end (the clock, files, the 50 ms task) and the sound back
// end (tracks, the 100 Hz pass). The clock counts the 100 Hz passes, which the audio
// frames rendered drive, and the task falls due on it: the music keeps the time heard.
void KORU_vectortovesk5();
void KORU_vectortosnd();

namespace Koru {

// Allocation hooks of the engine's records (plain new/delete when unset).
using AllocFn = void* (*)(uint32_t bytes);
using FreeFn = void (*)(void* block);
void SetAllocator(AllocFn alloc, FreeFn free);

// Host callbacks: song progress (handle, node; negative when a track ran out of
// nodes) and the event action of type 13 (track mask, first and second value).
extern void (*songprogress)(uint32_t handle, int node);
extern void (*eventaction)(uint32_t mask, int first, int second);

// The engine's own clock source; the platform back end's is 10 ms for each 100 Hz
// pass of the sound engine. Tests install their own.
using ClockFn = uint32_t (*)();
void SetClock(ClockFn clock);

// The two service entries (what the back ends run).
void ServiceTask();
void ServiceTimer();

// Read-only views for the bridge and tests: the current node of the one track the
// mask names (-1 none, or kBadArgument), its control value and volume scale.
int CurrentNode(uint32_t mask);
int ControlValue(uint32_t mask);
int VolumeScale(uint32_t mask);
int Latency(uint32_t mask);

}  // namespace Koru
