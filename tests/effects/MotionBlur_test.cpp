// The motion blur's ramps and hold, stepped one tick at a time.

#include "effects/MotionBlur.h"

#include <gtest/gtest.h>

namespace {

class MotionBlurTest : public testing::Test {
 protected:
  void TearDown() override { MotionBlur::StopFrameBlur(); }

  // Ticks spent in `state` from now on, stepping one tick at a time (at most 1000).
  static int TicksIn(int32_t state) {
    int ticks = 0;
    while (MotionBlur::gState == state && ticks < 1000) {
      MotionBlur::Update(1.0f);
      ++ticks;
    }
    return ticks;
  }
};

TEST_F(MotionBlurTest, RampsHoldAndEnd) {
  struct Case {
    float amount, rampIn, rampOut, duration;
    int holdTicks;     // updates spent holding
    int rampOutTicks;  // updates spent ramping out
  };
  const Case cases[] = {
      // Ramps longer than the hold: the hold becomes 1 + 10 + 10 = 21 ticks; the ramp
      // out ends once the amount is below zero.
      {0.625f, 10.0f, 10.0f, 5.0f, 21, 11},
      // No ramp out: the blur drops from its peak to nothing in one update.
      {0.5f, 4.0f, 0.0f, 30.0f, 30, 2},
  };
  for (const Case& c : cases) {
    MotionBlur::SetFrameBlur(c.amount, c.rampIn, c.rampOut, c.duration);
    EXPECT_EQ(MotionBlur::gState, MotionBlur::kRampingIn);
    TicksIn(MotionBlur::kRampingIn);
    EXPECT_FLOAT_EQ(MotionBlur::gCurrentAmount, c.amount);
    EXPECT_EQ(TicksIn(MotionBlur::kHolding), c.holdTicks) << c.duration;
    EXPECT_EQ(TicksIn(MotionBlur::kRampingOut), c.rampOutTicks) << c.rampOut;
    EXPECT_FALSE(MotionBlur::IsBlurring());
    MotionBlur::Update(1.0f);
    EXPECT_EQ(MotionBlur::gCurrentAmount, 0.0f);
    EXPECT_FALSE(MotionBlur::IsBlurring());
  }
}

TEST_F(MotionBlurTest, TheHoldStartsOnReachingThePeak) {
  struct Case {
    float amount, rampIn;
    int rampInTicks;
  };
  // No ramp in reaches the peak in one update; an amount of 0 is reached at once.
  // Above the largest amount shown the hold starts on reaching that.
  const Case cases[] = {{0.6f, 0.0f, 1}, {0.0f, 5.0f, 1}, {0.5f, 4.0f, 4}, {2.0f, 10.0f, 5}};
  for (const Case& c : cases) {
    MotionBlur::SetFrameBlur(c.amount, c.rampIn, 5.0f, 20.0f);
    EXPECT_EQ(TicksIn(MotionBlur::kRampingIn), c.rampInTicks) << c.amount << " over " << c.rampIn;
    EXPECT_FLOAT_EQ(MotionBlur::gCurrentAmount, c.amount);
    EXPECT_EQ(MotionBlur::gState, MotionBlur::kHolding);
    MotionBlur::StopFrameBlur();
  }
}

TEST_F(MotionBlurTest, NoRampsAndNoHold) {
  MotionBlur::SetFrameBlur(0.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(MotionBlur::IsBlurring());

  MotionBlur::SetFrameBlur(0.4f, 0.0f, 0.0f, 0.0f);
  MotionBlur::Update(1.0f);
  EXPECT_EQ(MotionBlur::gState, MotionBlur::kIdle);
  for (int tick = 0; tick < 100; ++tick) MotionBlur::Update(1.0f);
  EXPECT_FLOAT_EQ(MotionBlur::gCurrentAmount, 0.4f) << "held until stopped";
  MotionBlur::StopFrameBlur();
  EXPECT_FALSE(MotionBlur::IsBlurring());
}

TEST_F(MotionBlurTest, PauseKeepsTheStateAndAmountsAboveTheLimitAreClamped) {
  MotionBlur::SetFrameBlur(2.0f, 4.0f, 1.0f, 10.0f);
  MotionBlur::Update(1.0f);
  MotionBlur::Pause();
  EXPECT_EQ(MotionBlur::gState, MotionBlur::kRampingIn);
  MotionBlur::Update(1.0f);
  EXPECT_EQ(MotionBlur::gState, MotionBlur::kHolding) << "1.0 reached the largest amount shown";
  MotionBlur::Update(1.0f);
  EXPECT_FLOAT_EQ(MotionBlur::gCurrentAmount, MotionBlur::kMaxAmount);
}

}  // namespace
