// The screen's frame pacing on the retrace (virtual time in tests: a retrace comes
// when every platform thread waits), the frame time it gives in ticks for 60 Hz and
// PAL consoles, and the title-safe mapping of the 2D layer.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/vi/VI.h"
#include "render/CScreenZQGL.h"

namespace {

// Keeps the screen's class statics as the test found them.
class ScreenTest : public testing::Test {
 protected:
  void SetUp() override {
    VIInit();
    // Flip state belongs to the class and outlives a screen object, so a flip from an earlier test
    // would spoil the tests that need none.
    CScreen::ForgetFlipForTests();
  }
  void TearDown() override {
    CScreen::ForgetFlipForTests();
    CScreen::m_sTickPerSecond = saved_.tickPerSecond;
    CScreen::m_sTickPerSecondInv = saved_.tickPerSecondInv;
    CScreen::m_sTickValue = saved_.tickValue;
    CScreen::m_sVideoMode = saved_.videoMode;
    CScreen::m_VblanksToWait = saved_.vblanksToWait;
  }

  // The initialisers copy the statics while the fixture is being constructed, before SetUp and,
  // since this member comes first, before screen_ is built. Moving it below screen_ would let the
  // constructor's changes into the saved values.
  struct Saved {
    float tickPerSecond = CScreen::m_sTickPerSecond;
    float tickPerSecondInv = CScreen::m_sTickPerSecondInv;
    float tickValue = CScreen::m_sTickValue;
    int32_t videoMode = CScreen::m_sVideoMode;
    int32_t vblanksToWait = CScreen::m_VblanksToWait;
  } saved_;
  CScreenZQGL screen_{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
};

void WaitRetraces(int n) {
  for (int i = 0; i < n; ++i) VIWaitForRetrace();
}

TEST_F(ScreenTest, WaitBeforeAnyFlipNeitherBlocksNorPacesAndReturnsOne) {
  CScreen::m_VblanksToWait = 2;
  CScreen::ResetTimer();
  const uint32_t before = VIGetRetraceCount();
  EXPECT_EQ(screen_.Wait(), 1);
  EXPECT_EQ(screen_.Wait(), 1);
  // Two waits passed with a pace of 2 set, yet the retrace count has not moved, so neither call
  // blocked.
  EXPECT_EQ(VIGetRetraceCount(), before);
}

struct TimingCase {
  uint32_t loaderTvFormat;
  // Ticks that one retrace lasts. Two retraces make 2.0 ticks on NTSC and 2 * 1.1988 = 2.3976 on
  // PAL.
  float tickValue;
};

class ScreenTimingTest : public ScreenTest, public testing::WithParamInterface<TimingCase> {};

TEST_P(ScreenTimingTest, LevelFrameWaitsTwoRetracesAndLastsTwoVideoFrames) {
  screen_.SetVideoTiming(GetParam().loaderTvFormat);
  CScreen::m_VblanksToWait = 2;
  // Pacing starts only once a flip has happened; without this call Wait would return 1 at once.
  screen_.Flip();
  CScreen::ResetTimer();
  const uint32_t start = VIGetRetraceCount();

  const int waited = screen_.Wait();  // the frame's drawing took no time
  EXPECT_EQ(waited, 2);
  EXPECT_EQ(VIGetRetraceCount() - start, 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(waited) * CScreen::m_sTickValue, 2.0f * GetParam().tickValue);
}

TEST_P(ScreenTimingTest, SlowFrameReturnsTheRetracesItTookWithoutWaiting) {
  screen_.SetVideoTiming(GetParam().loaderTvFormat);
  CScreen::m_VblanksToWait = 2;
  screen_.Flip();
  CScreen::ResetTimer();
  // This wait closes the first frame, so the next one is measured from here and not from
  // ResetTimer.
  screen_.Wait();

  WaitRetraces(5);  // drawing took five retraces
  const uint32_t before = VIGetRetraceCount();
  const int waited = screen_.Wait();
  // Five retraces have already gone by, more than the two asked for, so Wait returns 5 without
  // blocking. On PAL the frame counts as 5 * 1.1988 = 5.994 ticks.
  EXPECT_EQ(waited, 5);
  EXPECT_EQ(VIGetRetraceCount(), before);
  EXPECT_FLOAT_EQ(static_cast<float>(waited) * CScreen::m_sTickValue, 5.0f * GetParam().tickValue);
}

INSTANTIATE_TEST_SUITE_P(TvFormats, ScreenTimingTest,
                         testing::Values(TimingCase{VI_NTSC, 1.0f}, TimingCase{VI_PAL, 1.1988f}));

TEST_F(ScreenTest, OneRetracePerFrameWhenTheMenuAsksForIt) {
  CScreen::m_VblanksToWait = 1;
  screen_.Flip();
  CScreen::ResetTimer();
  // Three frames in a row show that the pace holds after the first one.
  for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(screen_.Wait(), 1);
}

TEST_F(ScreenTest, PalConsoleHasA512By528ScreenAt50Hz) {
  screen_.SetVideoTiming(VI_PAL);
  // The screen was constructed 640 wide, so the PAL timing must replace that width as well as the
  // height.
  EXPECT_EQ(screen_.Width(), 512);
  EXPECT_EQ(screen_.Height(), 528);
  EXPECT_FLOAT_EQ(CScreen::m_sTickPerSecond, 50.0f);
  EXPECT_EQ(CScreen::m_sVideoMode, 1);
}

struct TitleSafeCase {
  uint32_t loaderTvFormat;
  // The scales are fractions of the screen size: 640 by 448 becomes 595 by 399, and PAL's 512 by
  // 528 becomes 476 by 471. The displacements differ because the screen sizes do.
  float xScale, yScale, xDisp, yDisp;
};

class TitleSafeTest : public ScreenTest, public testing::WithParamInterface<TitleSafeCase> {};

TEST_P(TitleSafeTest, TwoDLayerIsScaledIntoTheTitleSafeArea) {
  const TitleSafeCase& c = GetParam();
  screen_.SetVideoTiming(c.loaderTvFormat);
  screen_.SetTitleSafeMapping();
  EXPECT_FLOAT_EQ(CScreen::m_2dXScale, c.xScale);
  EXPECT_NEAR(CScreen::m_2dYScale, c.yScale, 1e-6);
  EXPECT_FLOAT_EQ(CScreen::m_2dXDisp, c.xDisp);
  EXPECT_FLOAT_EQ(CScreen::m_2dYDisp, c.yDisp);
}

INSTANTIATE_TEST_SUITE_P(TvFormats, TitleSafeTest,
                         testing::Values(TitleSafeCase{VI_NTSC, 0.9296875f, 0.890625f, 22, 24},
                                         TitleSafeCase{VI_PAL, 0.9296875f, 0.8920454f, 18, 28}));

TEST(Screen, DepthBufferMaximumFollowsTheDepthFormat) {
  const struct {
    int32_t format;
    // The maxima are 15, 23 and 31 one-bits for formats 0, 1 and 2. Format 7 stands for a value
    // outside those three and must give 0.
    uint32_t max;
  } cases[] = {{0, 0x7FFF}, {1, 0x7FFFFF}, {2, 0x7FFFFFFF}, {7, 0}};
  for (const auto& c : cases) {
    const CScreenZQGL screen(SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{c.format});
    EXPECT_EQ(screen.GetDepthBufferMax(), c.max) << "format " << c.format;
  }
}

}  // namespace
