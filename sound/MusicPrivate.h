#pragma once
// Inside the music engine: the project and track records, the engine's globals and
// the internal operations its files share. Everything here is read and written only
// under the engine lock (KORUI_lock), on whichever thread holds it.

#include <cstdint>

#include "sound/MusicBackEnd.h"
#include "sound/MusicEngine.h"
#include "sound/MusicMap.h"

namespace Koru {

inline constexpr int kMostProjects = 4;
inline constexpr int kMostTracks = 24;
inline constexpr int kEventQueueSlots = 16;
inline constexpr uint32_t kEventBufferBytes = 4096;
inline constexpr uint32_t kTaskIntervalMs = 50;
inline constexpr uint32_t kTimerIntervalMs = 10;

enum FadeKind : int { kFadeVolume = 0, kFadeSend = 1, kFadeDry = 2, kFadePitch = 3, kFadeStretch = 4, kFadeKinds = 5 };

struct KORUFADESTATS {
  uint32_t start = 0;     // ms
  uint32_t duration = 0;  // ms; only the low 16 bits are used
  int16_t startValue = 0;
  int16_t target = 0;
  int16_t curve = -1;     // -1: no fade running
};

struct KORUTRACK {
  int index = 0;
  int control = 0;       // 0..127
  int volumeScale = 100; // 0..100
  int8_t volume = 127;
  int currentNode = -1;
  int repeatNode = -1;
  bool primary = false;
  int fxBus = 0;
  bool timerServiced = false;  // a bank track (requests on the 100 Hz pass)
  bool branchLocked = false;
  bool paused = false;
  int entryBeat = -1;     // signed 5-bit; -1 before the track is synchronised
  int repeatCounter = 0;  // signed 5-bit
  int latency = 0;        // ms
  int sendLevel = 0;
  int dryLevel = 127;
  KORUFADESTATS fades[kFadeKinds];
  int sectionNode = -1;   // of the segment being played; -1 idle
  int beatLength = 0;     // ms per beat of the queued segment
  int barLength = 0;
  uint32_t startTime = 0; // absolute ms of the next request (0 none)
  bool startPending = false;  // a request due on the next pass
  uint32_t pauseAt = 0;
  uint32_t resumeAt = 0;
  int playId = -1;
  char fileName[128] = {};
  char displayName[12] = {};
  int status = 1;
  IKoruTrack* backEnd = nullptr;
};

// A queued event: the map record's fields and its own copy of the actions, stored in
// the project's event buffer.
struct QueuedEvent {
  uint32_t queuedAt;
  uint32_t timeout;
  uint32_t resumeAt;
  uint32_t id;
  uint32_t actionCount;
  uint32_t cursor;
  int32_t priority;
  uint32_t mapOffset;  // of the map record
  uint32_t bytes;      // of this copy in the buffer
};
struct QueuedAction {
  uint32_t mask;
  uint32_t control;  // type, done, sources, flow, depth
  uint32_t params;
};

struct KWSTATE {
  int masterTrack = -1;
  int masterLatency = 0;
  int masterSection = 0;
  uint32_t handle = 0;
  MusicMapView map;
  char mapName[64] = {};
  KORUTRACK* tracks[kMostTracks] = {};
  QueuedEvent* queue[kEventQueueSlots] = {};
  // The copies, back to back in queue order. They count against kEventBufferBytes at
  // the map's record sizes; the native records are larger by their bookkeeping.
  alignas(8) uint8_t eventBuffer[kEventBufferBytes + kEventQueueSlots * (sizeof(QueuedEvent) - kEventRecordBytes)] = {};
  int queueCount = 0;
};

// The engine's globals.
extern KWSTATE* kwstates[kMostProjects];
extern KWSTATE* kwstate;
extern bool inited;
extern bool paused;
extern uint32_t milliseconds;
extern char bankservice;
extern int volscale;
extern uint32_t debugchannels;
extern int defaultfxbus;
extern uint32_t lasttimercb;
extern uint32_t seedKORU[6];

// Lock: timeout 0 tries once; any other waits.
bool KORUI_lock(int timeout);
void KORUI_unlock();
uint32_t KORUI_now();
void* KORUI_alloc(uint32_t bytes);
void KORUI_free(void* block);

// Tracks.
KORUTRACK* KORUI_gettrackptr(uint32_t mask);
uint32_t KORUI_trackmask(const KWSTATE* project, const KORUTRACK* track);
bool KORUI_maskmatches(uint32_t mask, uint32_t handle);
int KORUI_trackstatus(KORUTRACK* track);
void KORUI_volume(KORUTRACK* track, int volume);
int KORUI_scaledvolume(const KORUTRACK* track, int volume);
void KORUI_rampfunc(KORUTRACK* track, int what, int target, int duration, int curve);
void KORUI_calcfade(KORUTRACK* track, int what);

// Back ends: removes the platform task and the 100 Hz client (at shutdown).
void KORUI_removebackends();

// Service.
void KORUI_service(char kind);
void KORUI_serviceproject(KWSTATE* project);
void KORUI_findmaster(KWSTATE* project);

// Nodes (sound/MusicNodes.cpp).
uint32_t KORUI_random();
int KORUI_pickclosestbranch(const MusicMapView& map, const MapNode& node, int value);
int KORUI_nextnode(int node, int value, bool commit);
int KORUI_routenode(int from, int to);
int KORUI_enternode(int from, int to, int value, bool commit);
void KORUI_seeknextnode(KORUTRACK* track);
int KORUI_queuenode(KORUTRACK* track);
struct KORUBEATINFO {
  int beatsPerBar;
  int beatUnit;
  int currentBeat;
  int msPerBeat;
  int msPerBar;
  int segmentLength;
  int timeToNextBeat;
  int timeToNextBar;
  int timeToSegmentEnd;
};
int KORUI_choosesynchtime(int node, int section, const KORUBEATINFO& info, uint32_t* startTime);
int KORUI_calcwaitbeat(int count, int division, int offset, const KORUBEATINFO& info);
bool KORUI_beatinfo(KORUTRACK* track, KORUBEATINFO* info);
int KORUI_timeremaining(KORUTRACK* track);
uint32_t KORUI_sampleoffset(int node);

// Events (sound/MusicEvents.cpp).
int KORUI_queuemapevent(KWSTATE* project, uint32_t mapOffset);
// Releases the newest events until `count` remain.
void KORUI_truncatequeue(KWSTATE* project, int count);
void KORUI_releaseallevents(KWSTATE* project);
int KORUI_serviceeventqueue(KWSTATE* project);

}  // namespace Koru
