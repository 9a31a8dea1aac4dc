// An agent's tactic timers: tracked by tactic id, run on in seconds, and saved and put
// back around tactic evaluation.

#include <gtest/gtest.h>

#include "ai/agent/TimerController.h"
#include "core/GameTicks.h"

namespace {

TEST(TimerControllerTest, TheSameIdKeepsTheTimersAndAnotherStartsThemAgain) {
  AI::TimerController timers;
  EXPECT_EQ(timers.GetNumTimers(), 0u);
  timers.TrackTimers(7, 3);
  timers.UpdateTimers(59.94f);
  EXPECT_FLOAT_EQ(timers.GetTimer(0), 59.94f * kAgentSecondsPerTick);
  EXPECT_FLOAT_EQ(timers.GetTimer(2), 59.94f * kAgentSecondsPerTick);
  EXPECT_EQ(timers.GetTimer(3), 0.0f);  // not in use
  timers.TrackTimers(7, 3);
  EXPECT_FLOAT_EQ(timers.GetTimer(1), 59.94f * kAgentSecondsPerTick);
  timers.ResetTimer(1);
  EXPECT_EQ(timers.GetTimer(1), 0.0f);
  EXPECT_GT(timers.GetTimer(0), 0.0f);
  timers.TrackTimers(8, 2);
  EXPECT_EQ(timers.GetTacticId(), 8);
  EXPECT_EQ(timers.GetNumTimers(), 2u);
  EXPECT_EQ(timers.GetTimer(0), 0.0f);
  // More than six are six.
  timers.TrackTimers(9, 40);
  EXPECT_EQ(timers.GetNumTimers(), 6u);
  timers.ResetTimer(40);
  EXPECT_EQ(timers.GetTimer(40), 0.0f);
}

TEST(TimerControllerTest, ASnapshotPutsBackTimersCountAndId) {
  AI::TimerController timers;
  timers.RestoreSnapshot();  // nothing saved: nothing changes
  EXPECT_EQ(timers.GetNumTimers(), 0u);
  timers.TrackTimers(1, 2);
  timers.UpdateTimers(10.0f);
  timers.SaveSnapshot();
  EXPECT_TRUE(timers.HasSnapshot());
  timers.TrackTimers(2, 4);
  timers.UpdateTimers(5.0f);
  timers.RestoreSnapshot();
  EXPECT_EQ(timers.GetTacticId(), 1);
  EXPECT_EQ(timers.GetNumTimers(), 2u);
  EXPECT_FLOAT_EQ(timers.GetTimer(0), 10.0f * kAgentSecondsPerTick);
}

}  // namespace
