#pragma once
// A named region of the frame profiler: the CPU cycles that scopes opened on it
// (ZQGL::Profiler) accumulate during a frame, and its statistics over the last 32
// frames. Every region is on one list, from gFirstRegion, for as long as it lives.
//
// Units: cycles are CPU cycles (time base x 12); a share is the part of the frame's
// cycles, 40 units being one whole frame.
//
// Threads: main thread (the one ending frames).

#include <cstdint>

#include "gfxlib/Colour.h"

namespace ZQGL {

class ProfilerRegion {
 public:
  static constexpr int kHistoryFrames = 32;
  static constexpr float kSharePerFrame = 40.0f;

  ProfilerRegion(const char* name, Colour colour);  // links itself at the head of the list
  ~ProfilerRegion();                                // unlinks itself
  ProfilerRegion(const ProfilerRegion&) = delete;
  ProfilerRegion& operator=(const ProfilerRegion&) = delete;

  // Adds cycles to this frame's total; a total that would pass 2^32 - 1 stays there.
  void AddCycles(int64_t cycles);
  // Enters this frame's total and share into the history entry at gBufferHead.
  void RecordFrame(int64_t frameCycles);

  const char* mName;
  float mCycleHistory[kHistoryFrames] = {};  // ring indexed by gBufferHead
  float mCycleSum = 0.0f;                    // sum of mCycleHistory
  float mShareHistory[kHistoryFrames] = {};
  float mShareSum = 0.0f;                    // sum of mShareHistory
  Colour mColour;
  uint32_t mCyclesThisFrame = 0;
  uint32_t mMaximumCycles = 0;    // largest non-zero frame total seen
  float mPeakShare = 0.0f;        // largest share seen
  uint32_t mIdleFrames = kHistoryFrames;  // frames since the region last had time, at most 32
  ProfilerRegion* mpNextRegion = nullptr;

  static ProfilerRegion* gFirstRegion;
  static int gBufferHead;  // 0-31: the history entry the next frame replaces
};

}  // namespace ZQGL
