// The level's timer: a start waits its duration in frames of 1/59.94 s, then the end
// messages go out, once more for each repeat; one shot goes deaf after its last cycle;
// the whole-seconds field wins over the seconds; a checkpoint resumes a running timer
// with the frames it had left.

#include "script/triggers/BasicTimer.h"

#include "tests/script/LogicTriggerFixture.h"

namespace logic_trigger_test {
namespace {

constexpr uint32_t kRing = 0xB311;

// A timer sending kRing to the watchers.
std::string TimerLine(const std::string& fields) {
  return "Clock BasicTimer 0x34A6BA8A=list:0xB311 0x42D59805=list:0x7A7C " + fields;
}

class BasicTimerTest : public LogicTriggerTest {
 protected:
  static BasicTimer* Clock() { return BasicTimer::Of(Object(0)); }
};

TEST_F(BasicTimerTest, ARepeatCountOfNSendsTheEndMessagesNPlusOneTimesADurationApart) {
  const struct {
    int repeat;
    bool oneShot;
    size_t messages;
    const char* finalState;
  } cases[] = {
      {0, false, 1, "Stopped"}, {1, false, 2, "Stopped"}, {3, true, 4, "Deaf"}, {-1, false, 1, "Stopped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.repeat);
    listener_.heard.clear();
    Place({TimerLine("0x3543808E=int:1 0xA4A908D6=float:2.5 0xAFFBB6F6=int:" + std::to_string(c.repeat) +
                     (c.oneShot ? " 0x6672B460=int:1" : ""))});
    ASSERT_NE(Clock(), nullptr);
    EXPECT_EQ(State(0), "Started");
    // 2.5 s is 149.85 frames: the first message comes with the 150th frame.
    EXPECT_FLOAT_EQ(Clock()->GetFrameTimer().GetTimeLeft(), 149.85f);
    Frames(149);
    EXPECT_EQ(listener_.Count(kRing), 0u);
    Frames(1);
    EXPECT_EQ(listener_.Count(kRing), 1u);
    Frames(150 * 5);
    EXPECT_EQ(listener_.Count(kRing), c.messages);
    EXPECT_EQ(State(0), c.finalState);
  }
}

TEST_F(BasicTimerTest, TheWholeSecondsFieldWinsEvenAtZeroAndFiresInsideTheStart) {
  Place({TimerLine("0x77D103F9=int:0 0xA4A908D6=float:5")});
  EXPECT_EQ(State(0), "Stopped");
  Message(ScriptMessage::kStartTimer, 0);
  EXPECT_EQ(listener_.Count(kRing), 1u);
  EXPECT_EQ(State(0), "Stopped");
  EXPECT_EQ(Clock()->GetDuration(), 0.0f);
}

TEST_F(BasicTimerTest, ADurationThatIsNoNumberCountsNoTime) {
  // The writer refuses a NaN; the word's bits stand for one a damaged file holds.
  Place({TimerLine("0xA4A908D6=int:0x7FC00000")});
  Message(ScriptMessage::kStartTimer, 0);
  EXPECT_EQ(listener_.Count(kRing), 1u);
  EXPECT_EQ(Clock()->GetDuration(), 0.0f);
}

TEST_F(BasicTimerTest, RepeatsOfNoTimeWaitAFrameEachInsteadOfRunningInOneCall) {
  Place({TimerLine("0x3543808E=int:1 0xAFFBB6F6=int:1000000")});
  EXPECT_EQ(listener_.Count(kRing), 1u);
  Frames(3);
  EXPECT_EQ(listener_.Count(kRing), 4u);
  EXPECT_EQ(State(0), "Started");
}

TEST_F(BasicTimerTest, StopCancelsAndStartAgainAfterTheRepeatsAreUsedFinishesAfterOneCycle) {
  Place({TimerLine("0x3543808E=int:1 0x77D103F9=int:1 0xAFFBB6F6=int:1")});
  Message(ScriptMessage::kStartTimer, 0);  // ignored while started
  Frames(30);
  Message(ScriptMessage::kStopTimer, 0);
  EXPECT_EQ(State(0), "Stopped");
  EXPECT_FALSE(Clock()->GetFrameTimer().IsArmed());
  Frames(200);
  EXPECT_EQ(listener_.Count(kRing), 0u);
  Message(ScriptMessage::kStartTimer, 0);
  Frames(120);
  EXPECT_EQ(listener_.Count(kRing), 2u);
  EXPECT_EQ(State(0), "Stopped");
  Message(ScriptMessage::kStartTimer, 0);  // cycles are not cleared: one cycle now
  Frames(60);
  EXPECT_EQ(listener_.Count(kRing), 3u);
  EXPECT_EQ(State(0), "Stopped");
}

TEST_F(BasicTimerTest, ACheckpointResumesARunningTimerWithTheFramesItHadLeft) {
  Place({TimerLine("0x3543808E=int:1 0x77D103F9=int:2 0xAFFBB6F6=int:1")});
  Frames(150);  // the first cycle ends at 120 frames; 90 of the second are left
  EXPECT_EQ(listener_.Count(kRing), 1u);
  Checkpoints().StoreCheckpoint();
  Frames(200);
  EXPECT_EQ(listener_.Count(kRing), 2u);
  MakeScriptObjects();  // made afresh and started again, as a restart makes them
  ASSERT_EQ(Checkpoints().RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(State(0), "Started");
  EXPECT_EQ(Clock()->GetCycles(), 1);
  EXPECT_NEAR(Clock()->GetFrameTimer().GetTimeLeft(), 89.88f, 0.01f);
  Frames(89);
  EXPECT_EQ(listener_.Count(kRing), 2u);
  Frames(1);
  EXPECT_EQ(listener_.Count(kRing), 3u);
  EXPECT_EQ(State(0), "Stopped");
}

}  // namespace
}  // namespace logic_trigger_test
