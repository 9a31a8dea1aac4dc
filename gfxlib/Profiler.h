#pragma once
// The frame profiler's scopes. Opening a scope on a region charges the time since
// the running scope started to the running scope's region and makes the new scope
// the running one; closing it charges its own time and resumes the scope it
// interrupted. So each cycle of the CPU goes to exactly one region: the innermost
// open one, or "UNPROFILED" (the root scope, open for the whole run) when no other
// is open. Once per frame ProcessProfile turns the totals into statistics
// (ProfilerRegion) and starts the next frame's totals at 0.
//
// Time is the CPU cycle count: the time base x 12.
//
// Threads: main thread only; scopes open and close in its frame loop, and
// ProcessProfile runs at the start of every screen frame end.

#include <cstddef>
#include <cstdint>

#include "gfxlib/ProfilerRegion.h"
#include "gfxlib/ZQGLMemory.h"

namespace ZQGL {

class Profiler {
 public:
  explicit Profiler(ProfilerRegion& region);
  ~Profiler();
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  static void* operator new(size_t size) noexcept { return ZQGLInternal::ZQGLMalloc(size, nullptr); }
  static void operator delete(void* block, size_t size) noexcept { ZQGLInternal::ZQGLFree(block, size); }

  // The per-frame step: statistics of the frame that ends now, then new totals.
  static void ProcessProfile();
  // The CPU cycle count now.
  static int64_t Now();

  ProfilerRegion* mpRegion;
  Profiler* mpParent = nullptr;
  Profiler* mpChild = nullptr;
  int64_t mStartTime = 0;  // CPU cycles
  bool mRunning = false;

  static ProfilerRegion gProfiler;    // "PROFILER": ProcessProfile's own time
  static ProfilerRegion gUnprofiled;  // "UNPROFILED": time no other region claims
  static Profiler gRoot;              // on gUnprofiled, never closed
  static Profiler* gCurrentProfile;   // the running scope
  static int64_t gStartFrameCycleCount;
  static bool gProfileStarted;        // false until the first ProcessProfile
  static bool gDrawProfile;           // on-screen view: stays off

 private:
  struct RootScope {};
  // The root is open from time 0, before anything runs.
  constexpr Profiler(ProfilerRegion* region, RootScope) : mpRegion(region), mRunning(true) {}

  void Stop(int64_t now);
  void Start(int64_t now);
};

}  // namespace ZQGL
