/*
 * Splits CPU time among regions with a chain of scopes of which one runs at a time. Opening a
 * scope stops its parent and closing it restarts the parent, each handover using a single clock
 * reading so that no cycles fall between the two. ProcessProfile records each listed region before
 * it moves the history index they share, then clears the totals.
 */
#include "gfxlib/Profiler.h"

#include "platform/os/OSTime.h"

namespace ZQGL {

namespace {
constexpr int64_t kCyclesPerTimeBaseTick = 12;
}

ProfilerRegion Profiler::gProfiler{"PROFILER", Colour{0x00, 0xAA, 0xAA, 0xFF}};
ProfilerRegion Profiler::gUnprofiled{"UNPROFILED", Colour{0xFF, 0xFF, 0x50, 0xFF}};
constinit Profiler Profiler::gRoot{&Profiler::gUnprofiled, RootScope{}};
Profiler* Profiler::gCurrentProfile = &Profiler::gRoot;
int64_t Profiler::gStartFrameCycleCount = 0;
bool Profiler::gProfileStarted = false;
bool Profiler::gDrawProfile = false;

int64_t Profiler::Now() { return OSGetTime() * kCyclesPerTimeBaseTick; }

void Profiler::Stop(int64_t now) {
  mpRegion->AddCycles(now - mStartTime);
  mRunning = false;
}

void Profiler::Start(int64_t now) {
  gCurrentProfile = this;
  mStartTime = now;
  mRunning = true;
}

Profiler::Profiler(ProfilerRegion& region) : mpRegion(&region) {
  // Scopes opened inside the profiler's own step are not counted.
  if (gCurrentProfile->mpRegion == &gProfiler) return;
  const int64_t now = Now();
  mpParent = gCurrentProfile;
  mpParent->mpChild = this;
  if (mpParent->mRunning) mpParent->Stop(now);
  Start(now);
}

// A parent started at 100 with a child open from 160 to 200 is charged 60, the child 40, and the
// parent runs again from 200.
Profiler::~Profiler() {
  if (mRunning) {
    const int64_t now = Now();
    Stop(now);
    if (mpParent != nullptr) {
      mpParent->mpChild = nullptr;
      if (!mpParent->mRunning) mpParent->Start(now);
    }
  } else if (mpChild != nullptr) {
    // Closed while a scope inside it is still open: that scope's parent becomes ours.
    mpChild->mpParent = mpParent;
    if (mpParent != nullptr) mpParent->mpChild = mpChild;
  }
  if (gCurrentProfile == this) gCurrentProfile = mpParent != nullptr ? mpParent : &gRoot;
}

void Profiler::ProcessProfile() {
  const int64_t now = Now();
  const int64_t frameCycles = now - gStartFrameCycleCount;
  gStartFrameCycleCount = now;
  // This scope is charged when it closes, after the totals are cleared, so its time counts in the
  // next frame.
  Profiler scope(gProfiler);
  if (gProfileStarted) {
    for (ProfilerRegion* region = ProfilerRegion::gFirstRegion; region != nullptr; region = region->mpNextRegion)
      region->RecordFrame(frameCycles);
    ProfilerRegion::gBufferHead = (ProfilerRegion::gBufferHead + 1) % ProfilerRegion::kHistoryFrames;
  }
  gProfileStarted = true;
  for (ProfilerRegion* region = ProfilerRegion::gFirstRegion; region != nullptr; region = region->mpNextRegion)
    region->mCyclesThisFrame = 0;
}

}  // namespace ZQGL
