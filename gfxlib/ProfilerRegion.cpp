#include "gfxlib/ProfilerRegion.h"

#include <cstdint>

namespace ZQGL {

ProfilerRegion* ProfilerRegion::gFirstRegion = nullptr;
int ProfilerRegion::gBufferHead = 0;

ProfilerRegion::ProfilerRegion(const char* name, Colour colour) : mName(name), mColour(colour) {
  mpNextRegion = gFirstRegion;
  gFirstRegion = this;
}

ProfilerRegion::~ProfilerRegion() {
  for (ProfilerRegion** link = &gFirstRegion; *link != nullptr; link = &(*link)->mpNextRegion) {
    if (*link == this) {
      *link = mpNextRegion;
      return;
    }
  }
}

void ProfilerRegion::AddCycles(int64_t cycles) {
  if (cycles <= 0) return;
  const uint64_t total = uint64_t{mCyclesThisFrame} + static_cast<uint64_t>(cycles);
  mCyclesThisFrame = total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

namespace {

// The sum is formed from the history itself, entry 0 first, so that it equals the
// sum of the last 32 entries exactly; a running float sum would drift.
float SumOf(const float (&history)[ProfilerRegion::kHistoryFrames]) {
  float sum = 0.0f;
  for (float entry : history) sum += entry;
  return sum;
}

}  // namespace

void ProfilerRegion::RecordFrame(int64_t frameCycles) {
  const uint32_t cycles = mCyclesThisFrame;
  float share = 0.0f;
  if (cycles == 0) {
    if (mIdleFrames < kHistoryFrames) ++mIdleFrames;
  } else {
    if (cycles > mMaximumCycles) mMaximumCycles = cycles;
    mIdleFrames = 0;
    // A frame in which the clock did not move has no meaningful share.
    if (frameCycles > 0) share = kSharePerFrame * static_cast<float>(cycles) / static_cast<float>(frameCycles);
    if (share > mPeakShare) mPeakShare = share;
  }
  mCycleHistory[gBufferHead] = static_cast<float>(cycles);
  mShareHistory[gBufferHead] = share;
  mCycleSum = SumOf(mCycleHistory);
  mShareSum = SumOf(mShareHistory);
}

}  // namespace ZQGL
