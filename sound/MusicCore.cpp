// The music engine's projects and tracks, its lock and its public operations.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/Print.h"
#include "platform/os/OSMutex.h"
#include "sound/MusicPrivate.h"

namespace Koru {

// Holds the table of loaded projects, creates and deletes their tracks, and carries out the game's
// calls on them. A map is loaded into a slot first, then a track is created in that project, then
// a back end is attached to the track. Calls take the recursive lock, pick their targets by mask,
// and change the track record together with its back end. While the lock is held kwstate may name
// the project being worked on, and each unlock clears it. Volume set for the full mask also
// becomes the scale of later tracks.
KWSTATE* kwstates[kMostProjects] = {};
// Set by KORUI_gettrackptr and by loops over the projects, cleared by KORUI_unlock. A nested
// unlock clears it too, so read it before calling another public operation, not after.
KWSTATE* kwstate = nullptr;
bool inited = false;
bool paused = false;
uint32_t milliseconds = 0;
char bankservice = ' ';
int volscale = 100;
// KoruBranchTo prints its bad-node message when bit 0x20 is set here; the start value 0x100 leaves
// that message off.
uint32_t debugchannels = 0x100;
int defaultfxbus = 0;
uint32_t lasttimercb = 0;
void (*songprogress)(uint32_t, int) = nullptr;
void (*eventaction)(uint32_t, int, int) = nullptr;

namespace {

OSMutex g_korumutex;
bool g_korumutexMade = false;
AllocFn g_alloc = nullptr;
FreeFn g_free = nullptr;
ClockFn g_clock = nullptr;

// Runs under the caller's lock. Later calls return at once, so loaded projects keep their slots
// until KORU_shutdown clears `inited`.
void KoruInitEngine() {
  if (inited) return;
  std::fill(std::begin(kwstates), std::end(kwstates), nullptr);
  inited = true;
  paused = false;
}

// The display name: the instance digit and the file's base name, its first character
// kept, then cut at the first character that is neither a letter nor a digit.
void KoruDisplayName(KORUTRACK* track, uint32_t mask, const char* file) {
  // Stays 4 when the mask has no instance bit, which gives the digit 5; bit 0x10000000 gives
  // instance 0 and the digit 1.
  int instance = 4;
  for (int i = 0; i < 4; ++i) {
    if (mask & (0x10000000u << i)) {
      instance = i;
      break;
    }
  }
  const char* base = file;
  for (const char* p = file; *p; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  }
  char name[12] = {};
  name[0] = "0123456789ABCDEF"[(instance + 1) & 15];
  // At most ten characters of the base name fit, at indices 1 to 10. For the first instance
  // "music/boss_2.str" ends up as "1boss" followed by six blanks.
  for (size_t i = 0; i + 2 < sizeof name && base[i] != '\0'; ++i) name[i + 1] = base[i];
  bool cut = false;
  for (int i = 1; i < 11; ++i) {
    const char c = name[i];
    if (c == '\0') cut = true;
    if (!cut && !std::isalnum(static_cast<unsigned char>(c))) cut = true;
    // Blanks replace the rest after the cut, so the name has 11 characters however short the file
    // name is.
    if (cut) name[i] = ' ';
  }
  name[11] = '\0';
  std::memcpy(track->displayName, name, sizeof name);
}

// The slot must be occupied. The track owns its back end, so that is deleted with it; the record
// was built by placement new in KORUI_alloc memory and therefore needs the explicit destructor
// call and KORUI_free.
void KoruDeleteTrack(KWSTATE* project, int t) {
  KORUTRACK* track = project->tracks[t];
  project->tracks[t] = nullptr;
  delete track->backEnd;
  track->~KORUTRACK();
  KORUI_free(track);
}

// Occupied slots hold ascending handles; a record moves as a whole.
void KoruReorderProjects() {
  for (int i = 0; i < kMostProjects; ++i) {
    for (int j = i + 1; j < kMostProjects; ++j) {
      // Empty slots keep their places: 0x24000000, empty, 0x11000000 becomes 0x11000000, empty,
      // 0x24000000.
      if (kwstates[i] && kwstates[j] && kwstates[j]->handle < kwstates[i]->handle) std::swap(kwstates[i], kwstates[j]);
    }
  }
}

// The mask must hold track, project and instance bits. The first project that shares a project bit
// and an instance bit with it is taken, and of several track bits the lowest counts: 0x14 selects
// track 2. `out` is written on success alone.
int KoruCreateTrack(uint32_t mask, const char* file, KORUTRACK** out) {
  if ((mask & kMaskTracks) == 0 || (mask & kMaskProjects) == 0 || (mask & kMaskInstances) == 0) return kBadArgument;
  KWSTATE* project = nullptr;
  for (KWSTATE* p : kwstates) {
    if (p && (p->handle & mask & kMaskProjects) && (p->handle & mask & kMaskInstances)) {
      project = p;
      break;
    }
  }
  if (project == nullptr) return kBadArgument;
  const int index = __builtin_ctz(mask & kMaskTracks);
  if (index >= kMostTracks) return kBadArgument;
  if (project->tracks[index]) return kInUse;
  void* memory = KORUI_alloc(sizeof(KORUTRACK));
  if (memory == nullptr) return kNoMemory;
  KORUTRACK* track = new (memory) KORUTRACK();
  track->index = index;
  track->volumeScale = volscale;
  track->fxBus = defaultfxbus;
  // True for exactly the first instance bit, so tracks of later copies start as not primary until
  // KoruSetMainVoice changes that.
  track->primary = (mask & kMaskInstances) == 0x10000000u;
  // A name too long for the field is cut and still terminated; a null `file` becomes an empty
  // name.
  std::snprintf(track->fileName, sizeof track->fileName, "%s", file ? file : "");
  KoruDisplayName(track, mask, track->fileName);
  project->tracks[index] = track;
  *out = track;
  return 0;
}

// Runs `fn` on every selected track of every matching project; true when any ran.
template <typename Fn>
bool KoruForEachTrack(uint32_t mask, Fn fn) {
  bool any = false;
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || !KORUI_maskmatches(mask, p->handle)) continue;
    // Lets `fn` and whatever it calls find the current project through kwstate.
    kwstate = p;
    for (int t = 0; t < kMostTracks; ++t) {
      if (p->tracks[t] && (mask & (1u << t))) {
        fn(p, p->tracks[t]);
        any = true;
      }
    }
  }
  return any;
}

// The lock held for one public operation.
struct KoruLockScope {
  // A nonzero timeout makes KORUI_lock wait. The destructor then unlocks on early returns as well.
  bool locked = KORUI_lock(0x7FFFFFFF);
  ~KoruLockScope() {
    if (locked) KORUI_unlock();
  }
};

}  // namespace

// Set both hooks together and before the first allocation: KORUI_free uses the hook installed when
// the block is freed, not the one that was there when it was allocated.
void SetAllocator(AllocFn alloc, FreeFn free) {
  g_alloc = alloc;
  g_free = free;
}

void SetClock(ClockFn clock) { g_clock = clock; }

uint32_t KORUI_now() { return g_clock ? g_clock() : 0u; }

// Without a hook, failure gives null instead of an exception; the callers here test for null.
void* KORUI_alloc(uint32_t bytes) { return g_alloc ? g_alloc(bytes) : ::operator new(bytes, std::nothrow); }

void KORUI_free(void* block) {
  if (block == nullptr) return;
  if (g_free) {
    g_free(block);
  } else {
    ::operator delete(block);
  }
}

// The first call makes the mutex. A timeout of 0 tries once and may return false; other values
// wait without limit, as the number is not used as a duration.
bool KORUI_lock(int timeout) {
  if (!g_korumutexMade) {
    OSInitMutex(&g_korumutex);
    g_korumutexMade = true;
  }
  if (timeout == 0) return OSTryLockMutex(&g_korumutex);
  OSLockMutex(&g_korumutex);
  return true;
}

void KORUI_unlock() {
  kwstate = nullptr;
  OSUnlockMutex(&g_korumutex);
}

// One shared project bit is required; instance bits narrow the choice when present. Mask
// 0x04000001 matches handles 0x14000000 and 0x24000000, while 0x14000001 matches the first of them
// alone.
bool KORUI_maskmatches(uint32_t mask, uint32_t handle) {
  if ((mask & handle & kMaskProjects) == 0) return false;
  return (mask & kMaskInstances) == 0 || (mask & handle & kMaskInstances) != 0;
}

// Track 3 of the project with handle 0x14000000 gives 0x14000008.
uint32_t KORUI_trackmask(const KWSTATE* project, const KORUTRACK* track) {
  return project->handle | (1u << track->index);
}

// Stricter than KORUI_maskmatches: a mask without instance bits finds nothing. The lowest selected
// track of the first matching project that has one is returned, and that project is left in
// kwstate.
KORUTRACK* KORUI_gettrackptr(uint32_t mask) {
  for (KWSTATE* p : kwstates) {
    if (p == nullptr || (mask & p->handle & kMaskInstances) == 0 || (mask & p->handle & kMaskProjects) == 0) continue;
    for (int t = 0; t < kMostTracks; ++t) {
      if ((mask & (1u << t)) && p->tracks[t]) {
        kwstate = p;
        return p->tracks[t];
      }
    }
  }
  return nullptr;
}

// Integer division rounds down: volume 127 at scale 50 is 6350 / 100 = 63.
int KORUI_scaledvolume(const KORUTRACK* track, int volume) { return volume * track->volumeScale / 100; }

// The unscaled volume is stored and the scaled one sent, so KORU_volume can later apply a new
// scale to the original value. Resetting the fade record drops a ramp in progress.
void KORUI_volume(KORUTRACK* track, int volume) {
  track->volume = static_cast<int8_t>(std::clamp(volume, 0, 127));
  if (track->backEnd) track->backEnd->SetVolume(KORUI_scaledvolume(track, track->volume));
  track->fades[kFadeVolume] = KORUFADESTATS{};
}

}  // namespace Koru

using namespace Koru;

int KORU_addmapfile(uint8_t* image, uint32_t size, const char* name) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  KoruInitEngine();
  MusicMapView view;
  std::string why;
  if (MusicMapCheck(image, size, &view, &why) != 0) {
    PRINT_string(PRINT_CHANNEL_ALERT, "music map %s refused: %s\n", name ? name : "?", why.c_str());
    return kRefused;
  }
  int freeSlot = -1;
  int instances = 0;
  for (int s = 0; s < kMostProjects; ++s) {
    const KWSTATE* p = kwstates[s];
    if (p == nullptr) {
      if (freeSlot < 0) freeSlot = s;
      continue;
    }
    if (p->map.projectNumber != view.projectNumber) continue;
    // Copies under one project number must be of the same map; another identity is refused, as the
    // number alone could not tell them apart.
    if (p->map.identity != view.identity) {
      PRINT_string(PRINT_CHANNEL_ALERT, "music map %s refused: project %d is loaded with another identity\n",
                   name ? name : "?", view.projectNumber);
      return kRefused;
    }
    ++instances;
  }
  if (freeSlot < 0 || instances >= 4) {
    PRINT_string(PRINT_CHANNEL_ALERT, "music map %s refused: four projects are loaded\n", name ? name : "?");
    return kRefused;
  }
  void* memory = KORUI_alloc(sizeof(KWSTATE));
  if (memory == nullptr) return kRefused;
  KWSTATE* project = new (memory) KWSTATE();
  // The count of copies found picks the instance bit: project number 2 with one copy loaded gets
  // 0x20000000 | 0x04000000 = 0x24000000.
  project->handle = (0x10000000u << instances) | (0x01000000u << view.projectNumber);
  project->map = view;
  std::snprintf(project->mapName, sizeof project->mapName, "%s", name ? name : "");
  kwstates[freeSlot] = project;
  return view.projectNumber;
}

// A matching project is freed when no track is left in it, even if it had none to begin with;
// KORU_shutdown relies on that.
int KORU_destroy(uint32_t mask) {
  if (!inited) return 0;
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  int deleted = 0;
  for (KWSTATE*& p : kwstates) {
    if (p == nullptr || !KORUI_maskmatches(mask, p->handle)) continue;
    bool any = false;
    for (int t = 0; t < kMostTracks; ++t) {
      if (p->tracks[t] == nullptr) continue;
      if (mask & (1u << t)) {
        KoruDeleteTrack(p, t);
        ++deleted;
      } else {
        any = true;
      }
    }
    if (!any) {
      p->~KWSTATE();
      KORUI_free(p);
      // `p` refers to the slot itself, so this empties the table entry.
      p = nullptr;
    }
  }
  KoruReorderProjects();
  return deleted;
}

int KORU_shutdown() {
  // The destroy mask has no track bits: projects that still have tracks stay.
  KORU_destroy(kMaskProjects);
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  for (KWSTATE* p : kwstates) {
    if (p) return 0;
  }
  // Reached with an empty table, so no track is left that could use the back ends.
  KORUI_removebackends();
  inited = false;
  return 1;
}

int KORU_createstreamtrack(uint32_t mask, const char* file, int latencyMs) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  KORUTRACK* track = nullptr;
  const int result = KoruCreateTrack(mask, file, &track);
  if (result == 0) track->latency = std::max(0, latencyMs);
  return result;
}

// The old back end goes before the new one is made, so a failure leaves the track with none, and
// event actions then pass it over.
bool KORU_createstreamimp(uint32_t mask, int /*channel*/, float seconds) {
  KoruLockScope lock;
  if (!lock.locked) return false;
  KORUTRACK* track = KORUI_gettrackptr(mask);
  if (track == nullptr) return false;
  delete track->backEnd;
  track->backEnd = nullptr;
  // The buffer follows the densest segment of the track's run in the stream file.
  const MusicMapView& map = kwstate->map;
  int bytesPerMs = 0;
  const int count = map.SegmentCount();
  for (int i = 0; i + 1 < count; ++i) {
    const uint32_t length = map.SegmentLength(i);
    const uint32_t here = map.SegmentLocation(i), next = map.SegmentLocation(i + 1);
    // Skips a zero divisor and a location that does not rise, whose unsigned difference would
    // wrap.
    if (length == 0 || next <= here) continue;
    // A location step of 100 over a length of 1000 gives 12800 / 1000 = 12.8, which the next line
    // rounds to 13.
    const double rate = static_cast<double>(next - here) * 128.0 / length;
    bytesPerMs = std::max(bytesPerMs, static_cast<int>(rate + 0.5));
  }
  IKoruTrack* backEnd = CreateStreamTrack(track->fileName, track->displayName, seconds, bytesPerMs);
  return backEnd != nullptr && AttachBackEnd(mask, backEnd);
}

int KORU_numtracks(uint32_t mask) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  int count = 0;
  for (int s = 0; s < kMostProjects; ++s) {
    if (kwstates[s] == nullptr || (mask & (0x01000000u << s)) == 0) continue;
    for (KORUTRACK* t : kwstates[s]->tracks) count += t != nullptr;
  }
  return count;
}

// Values outside 0 to 127 are refused here, while an event that writes attribute 1 has them
// clamped.
int KORU_control(uint32_t mask, int value) {
  if (value > 127 || value < 0) return kBadArgument;
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  return KoruForEachTrack(mask, [&](KWSTATE*, KORUTRACK* t) { t->control = value; }) ? 0 : kBadArgument;
}

int KORU_latency(uint32_t mask, int ms) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  KORUTRACK* track = KORUI_gettrackptr(mask);
  if (track == nullptr) return kBadArgument;
  track->latency = std::max(0, ms);
  return 0;
}

int KORU_pause(uint32_t mask, bool on) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  // The global flag follows the full mask alone, and changes even when no track exists and the
  // result is kBadArgument.
  if (mask == kMaskAll) Koru::paused = on;
  return KoruForEachTrack(mask, [&](KWSTATE*, KORUTRACK* t) {
           if (t->backEnd) t->backEnd->Pause(on);
           t->paused = on;
         })
             ? 0
             : kBadArgument;
}

// Leaves the track with no place in the map, -1 meaning none; volume, fades and pause state stay
// as they were.
int KORU_stop(uint32_t mask) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  return KoruForEachTrack(mask, [&](KWSTATE*, KORUTRACK* t) {
           if (t->backEnd) t->backEnd->Stop();
           t->currentNode = -1;
           t->entryBeat = -1;
           t->sectionNode = -1;
           t->startTime = 0;
           t->startPending = false;
         })
             ? 0
             : kBadArgument;
}

int KORU_status(uint32_t mask, KORUSTATUS* status) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  KORUTRACK* track = KORUI_gettrackptr(mask);
  if (track == nullptr) return kBadArgument;
  if (track->backEnd == nullptr) return kNoBackEnd;
  *status = track->backEnd->GetKoruStatus();
  return 0;
}

int KORU_volume(uint32_t mask, int scale) {
  scale = std::clamp(scale, 0, 100);
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  if (mask == kMaskAll) volscale = scale;
  return KoruForEachTrack(mask, [&](KWSTATE*, KORUTRACK* t) {
           t->volumeScale = scale;
           // While a volume fade runs, its curve being 0 or more, the new scale is stored but not
           // sent from here.
           if (t->fades[kFadeVolume].curve < 0 && t->backEnd) t->backEnd->SetVolume(KORUI_scaledvolume(t, t->volume));
         })
             ? 0
             : kBadArgument;
}

int KORU_fade(uint32_t mask, int target, int durationMs, int curve) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  return KoruForEachTrack(mask, [&](KWSTATE*, KORUTRACK* t) { KORUI_rampfunc(t, kFadeVolume, target, durationMs, curve); })
             ? 0
             : kBadArgument;
}

namespace Koru {

// Takes ownership of `backEnd`, which must not be null, in both outcomes: on failure it is
// deleted, so the caller must not use it again. The lock is recursive, so KORU_createstreamimp can
// call this while holding it.
bool AttachBackEnd(uint32_t mask, IKoruTrack* backEnd) {
  KoruLockScope lock;
  KORUTRACK* track = lock.locked ? KORUI_gettrackptr(mask) : nullptr;
  if (track == nullptr) {
    delete backEnd;
    return false;
  }
  delete track->backEnd;
  track->backEnd = backEnd;
  backEnd->SetVolume(KORUI_scaledvolume(track, track->volume));
  return true;
}

namespace {

// Values and error codes share the result, so a caller must know which negative values its field
// can hold.
template <typename Fn>
int KoruReadTrack(uint32_t mask, Fn fn) {
  KoruLockScope lock;
  if (!lock.locked) return kLockFailed;
  KORUTRACK* track = KORUI_gettrackptr(mask);
  return track ? fn(track) : kBadArgument;
}

}  // namespace

int CurrentNode(uint32_t mask) {
  return KoruReadTrack(mask, [](KORUTRACK* t) { return t->currentNode; });
}
int ControlValue(uint32_t mask) {
  return KoruReadTrack(mask, [](KORUTRACK* t) { return t->control; });
}
int VolumeScale(uint32_t mask) {
  return KoruReadTrack(mask, [](KORUTRACK* t) { return t->volumeScale; });
}
int Latency(uint32_t mask) {
  return KoruReadTrack(mask, [](KORUTRACK* t) { return t->latency; });
}

}  // namespace Koru
