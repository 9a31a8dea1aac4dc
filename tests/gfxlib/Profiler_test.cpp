// The frame profiler: scopes charge the time they run to their region, nested scopes
// interrupt their parents, and each frame end turns the totals into 32-frame
// statistics. Time is moved on the virtual clock, so every figure is exact.

#include "gfxlib/Profiler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "GraphicsFrameFixture.h"
#include "core/VOP.h"
#include "platform/os/OSTime.h"
#include "tests/support/ClockSleep.h"

namespace {

using ZQGL::Profiler;
using ZQGL::ProfilerRegion;

constexpr int64_t kCyclesPerTick = 12;

// Lets `ticks` of the time base pass on the virtual clock.
void Spend(OSTime ticks) {
  if (ticks != 0) testsupport::SleepFor(ticks);
}

// The history entry of the frame that the last ProcessProfile closed.
int LastEntry() { return (ProfilerRegion::gBufferHead + ProfilerRegion::kHistoryFrames - 1) % ProfilerRegion::kHistoryFrames; }

class ProfilerTest : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();  // scopes made with new come from the library's heap
    ASSERT_EQ(Profiler::gCurrentProfile, &Profiler::gRoot);
    Profiler::ProcessProfile();  // a frame starts now, with every total at 0
  }
  void TearDown() override { EXPECT_EQ(Profiler::gCurrentProfile, &Profiler::gRoot); }

  ProfilerRegion physics{"physics", ZQGL::Colour{1, 2, 3, 255}};
  ProfilerRegion collision{"collision", ZQGL::Colour{4, 5, 6, 255}};
};

TEST_F(ProfilerTest, NestedScopeInterruptsItsParentAndEachCycleGoesToOneRegion) {
  Spend(5);
  {
    Profiler outer(physics);
    Spend(100);
    {
      Profiler inner(collision);
      Spend(50);
    }
    Spend(30);
  }
  Spend(20);
  EXPECT_EQ(physics.mCyclesThisFrame, 130 * kCyclesPerTick);
  EXPECT_EQ(collision.mCyclesThisFrame, 50 * kCyclesPerTick);
  Profiler::ProcessProfile();  // the root pays for its time when the frame ends
  EXPECT_EQ(Profiler::gUnprofiled.mCycleHistory[LastEntry()], 25.0f * kCyclesPerTick);
}

TEST_F(ProfilerTest, ScopeClosedBeforeTheOneInsideItHandsThatOneItsParent) {
  Profiler* outer = new Profiler(physics);
  ASSERT_NE(outer, nullptr);
  Spend(10);
  Profiler* inner = new Profiler(collision);
  ASSERT_NE(inner, nullptr);
  Spend(20);
  delete outer;  // not running: nothing charged
  Spend(40);
  EXPECT_EQ(Profiler::gCurrentProfile, inner);
  EXPECT_EQ(inner->mpParent, &Profiler::gRoot);
  delete inner;  // the root runs again
  Spend(8);
  EXPECT_EQ(physics.mCyclesThisFrame, 10 * kCyclesPerTick);
  EXPECT_EQ(collision.mCyclesThisFrame, 60 * kCyclesPerTick);
  Profiler::ProcessProfile();
  EXPECT_EQ(Profiler::gUnprofiled.mCycleHistory[LastEntry()], 8.0f * kCyclesPerTick);
}

TEST_F(ProfilerTest, ScopesOpenedInsideTheProfilersOwnRegionAreNotCounted) {
  {
    Profiler own(Profiler::gProfiler);
    Profiler ignored(physics);
    EXPECT_FALSE(ignored.mRunning);
    Spend(15);
  }
  EXPECT_EQ(physics.mCyclesThisFrame, 0u);
  EXPECT_EQ(Profiler::gProfiler.mCyclesThisFrame, 15 * kCyclesPerTick);
}

TEST_F(ProfilerTest, FrameEndRecordsTotalsSharesMaximaAndStartsNewTotals) {
  const int frames[][2] = {{60, 40}, {20, 80}, {0, 50}};  // ticks in physics, then outside
  float peak = 0.0f;
  for (const auto& frame : frames) {
    {
      Profiler scope(physics);
      Spend(frame[0]);
    }
    Spend(frame[1]);
    Profiler::ProcessProfile();
    const int e = LastEntry();
    const float share = 40.0f * frame[0] / (frame[0] + frame[1]);
    peak = std::max(peak, share);
    EXPECT_EQ(physics.mCycleHistory[e], static_cast<float>(frame[0] * kCyclesPerTick));
    EXPECT_FLOAT_EQ(physics.mShareHistory[e], share);
    EXPECT_FLOAT_EQ(Profiler::gUnprofiled.mShareHistory[e], 40.0f - share);
    EXPECT_EQ(physics.mIdleFrames, frame[0] == 0 ? 1u : 0u);
    EXPECT_EQ(physics.mCyclesThisFrame, 0u);
  }
  EXPECT_EQ(physics.mMaximumCycles, 60 * kCyclesPerTick);
  EXPECT_FLOAT_EQ(physics.mPeakShare, peak);
  EXPECT_EQ(physics.mCycleSum, 80.0f * kCyclesPerTick);
}

TEST_F(ProfilerTest, IdleFramesCountUpToThirtyTwoAndStayThere) {
  EXPECT_EQ(collision.mIdleFrames, 32u);  // a new region has never had time
  {
    Profiler scope(collision);
    Spend(1);
  }
  Profiler::ProcessProfile();
  EXPECT_EQ(collision.mIdleFrames, 0u);
  for (uint32_t frame = 1; frame <= 40; ++frame) {
    Spend(1);
    Profiler::ProcessProfile();
    EXPECT_EQ(collision.mIdleFrames, std::min(frame, 32u));
  }
}

TEST_F(ProfilerTest, AfterThirtyTwoFramesTheSumsAreExactlyTheLastThirtyTwoFrames) {
  float cycles[40];
  float shares[40];
  for (int frame = 0; frame < 40; ++frame) {
    const int k = (frame * 7) % 10;  // physics gets 8k of 80 ticks: share 4k
    {
      Profiler scope(physics);
      Spend(8 * k);
    }
    Spend(80 - 8 * k);
    Profiler::ProcessProfile();
    cycles[frame] = static_cast<float>(8 * k * kCyclesPerTick);
    shares[frame] = 4.0f * k;
  }
  float cycleTotal = 0.0f;
  float shareTotal = 0.0f;
  for (int frame = 8; frame < 40; ++frame) cycleTotal += cycles[frame], shareTotal += shares[frame];
  EXPECT_EQ(physics.mCycleSum, cycleTotal);
  EXPECT_EQ(physics.mShareSum, shareTotal);
}

TEST_F(ProfilerTest, FirstFrameEndRecordsNoStatistics) {
  Profiler::gProfileStarted = false;
  const int head = ProfilerRegion::gBufferHead;
  {
    Profiler scope(physics);
    Spend(30);
  }
  Profiler::ProcessProfile();
  EXPECT_EQ(ProfilerRegion::gBufferHead, head);
  EXPECT_EQ(physics.mCycleSum, 0.0f);
  EXPECT_EQ(physics.mIdleFrames, 32u);
  EXPECT_EQ(physics.mCyclesThisFrame, 0u);  // the frame's totals still start again
  EXPECT_TRUE(Profiler::gProfileStarted);
}

TEST(ProfilerRegionList, RegionsJoinTheListWhenMadeAndLeaveItWhenDestroyed) {
  auto contains = [](const ProfilerRegion* wanted) {
    for (const ProfilerRegion* r = ProfilerRegion::gFirstRegion; r != nullptr; r = r->mpNextRegion)
      if (r == wanted) return true;
    return false;
  };
  EXPECT_TRUE(contains(&Profiler::gProfiler));
  EXPECT_TRUE(contains(&Profiler::gUnprofiled));
  const ProfilerRegion* gone;
  {
    ProfilerRegion a{"a", ZQGL::Colour{}};
    ProfilerRegion b{"b", ZQGL::Colour{}};
    EXPECT_EQ(ProfilerRegion::gFirstRegion, &b);
    EXPECT_TRUE(contains(&a));
    gone = &a;
  }
  EXPECT_FALSE(contains(gone));
  EXPECT_TRUE(contains(&Profiler::gUnprofiled));
}

class ProfilerFrameTest : public gfxtest::GraphicsFrame {};

TEST_F(ProfilerFrameTest, EachScreenFrameEndClosesTheProfilersFrame) {
  context->SetupFrameBuffers();
  context->SetSyncToVBL(true);
  context->BeginFrame();
  context->EndFrame();
  const int head = ProfilerRegion::gBufferHead;
  for (int i = 0; i < 3; ++i) {
    context->BeginFrame();
    context->EndFrame();
  }
  EXPECT_EQ(ProfilerRegion::gBufferHead, (head + 3) % ProfilerRegion::kHistoryFrames);
  // One retrace apart, all of it outside any region.
  EXPECT_NEAR(Profiler::gUnprofiled.mShareHistory[LastEntry()], 40.0f, 1e-4);
  EXPECT_GT(Profiler::gUnprofiled.mCycleHistory[LastEntry()], 0.0f);
}

}  // namespace
