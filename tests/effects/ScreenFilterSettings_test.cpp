// The post filters' settings: the bloom and blur stacks with their clamps and fades,
// the black-and-white transition and the grain's tiling.

#include <gtest/gtest.h>

#include "core/GameTicks.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "effects/CScreenFilters.h"

namespace {

constexpr CColor kWhite{255, 255, 255, 255};
constexpr CColor kRed{255, 0, 0, 255};

class BloomTest : public testing::Test {
 protected:
  // The bloom filter is a singleton shared by the tests, so settings left behind by one would
  // carry into the next.
  void TearDown() override { bloom.ResetSettings(); }
  CBloomFilter& bloom = *CBloomFilter::GetSingleton();
};

TEST_F(BloomTest, IntensityAndLevelAreClamped) {
  struct Case {
    int intensity, level;
    float storedIntensity;
    int storedLevel;
  };
  // 300 comes back as 255 and level 7 as 3, both negatives come back as 0, and the last pair is
  // within range and stays as given.
  const Case cases[] = {{300, 7, 255.0f, 3}, {-5, -1, 0.0f, 0}, {128, 2, 128.0f, 2}};
  for (const Case& c : cases) {
    // Without a push the base itself is rewritten, and with nothing above it GetTop returns that
    // base, so the cases can repeat without filling the stack.
    ASSERT_TRUE(bloom.Set(0, c.intensity, kWhite, c.level, 0, false));
    EXPECT_EQ(bloom.GetTop(0).intensity, c.storedIntensity) << c.intensity;
    EXPECT_EQ(bloom.GetTop(0).level, c.storedLevel) << c.level;
  }
  EXPECT_FALSE(bloom.Set(4, 10, kWhite, 0, 0, true)) << "no fifth player";
}

// The depth counts pushes only: it is 2 when the third push is refused and 0 once just the base is
// left.
TEST_F(BloomTest, StackHoldsTwoPushesAndABaseSetBeneathThem) {
  EXPECT_TRUE(bloom.Set(1, 10, kWhite, 0, 0, true));
  EXPECT_TRUE(bloom.Set(1, 20, kWhite, 1, 0, true));
  EXPECT_FALSE(bloom.Set(1, 30, kWhite, 2, 0, true));
  EXPECT_EQ(bloom.GetDepth(1), 2);
  EXPECT_EQ(bloom.GetTop(1).intensity, 20.0f);
  EXPECT_TRUE(bloom.Set(1, 99, kRed, 3, 0, false)) << "a set without push changes the base only";
  EXPECT_EQ(bloom.GetTop(1).intensity, 20.0f);
  bloom.Pop(1, 0);
  bloom.Pop(1, 0);
  EXPECT_EQ(bloom.GetTop(1).intensity, 99.0f);
  EXPECT_EQ(bloom.GetCurrent(1).level, 3) << "the level follows the top at once";
  // A pop with nothing pushed leaves the base in place and the depth at 0.
  bloom.Pop(1, 0);
  EXPECT_EQ(bloom.GetDepth(1), 0);
  EXPECT_EQ(bloom.GetDepth(0), 0) << "players keep their own stacks";
}

TEST_F(BloomTest, ShownSettingFadesToTheTop) {
  bloom.Set(0, 200, kRed, 2, 0, true);
  EXPECT_EQ(bloom.GetCurrent(0).level, 2);
  bloom.Update(60.0f);
  EXPECT_EQ(bloom.GetCurrent(0).intensity, 200.0f) << "a fade of 0 shows the top at once";
  bloom.Pop(0, 0);
  bloom.Update(1.0f);
  EXPECT_EQ(bloom.GetCurrent(0).intensity, 0.0f) << "so does a pop";
  bloom.Set(0, 200, kRed, 2, 60, true);
  // The fade length here is in ticks: 30 of 60 is halfway, so intensity goes from 0 to 100 and
  // green from 255 down to 127.5 on its way to red's 0.
  bloom.Update(30.0f);
  EXPECT_NEAR(bloom.GetCurrent(0).intensity, 100.0f, 0.01f);
  EXPECT_NEAR(bloom.GetCurrent(0).colour.g, 127.5f, 0.01f);
  bloom.Update(30.0f);
  EXPECT_NEAR(bloom.GetCurrent(0).intensity, 200.0f, 0.01f);
  EXPECT_EQ(bloom.GetCurrent(0).colour.a, 255.0f) << "alpha does not fade";
}

class BlurTest : public testing::Test {
 protected:
  void TearDown() override { blur.ResetSettings(); }
  // Fixes player 0, the colour and the other arguments so that tests vary only what they check.
  // The fade is in seconds while Update takes ticks, so a fade of 1 ends after kTicksPerSecond.
  bool Push(int strength, int passes, bool outward, float fadeSeconds) {
    return blur.Set(0, strength, kWhite, passes, 0.02f, 128, outward, true, false, fadeSeconds, true);
  }
  CBlurFilter& blur = *CBlurFilter::GetSingleton();
};

TEST_F(BlurTest, ThirdPushIsRefused) {
  EXPECT_TRUE(Push(100, 4, true, 0.0f));
  EXPECT_TRUE(Push(150, 4, true, 0.0f));
  EXPECT_FALSE(Push(200, 4, true, 0.0f));
  EXPECT_EQ(blur.GetTop(0).strength, 150.0f);
}

TEST_F(BlurTest, FlagsSwitchOnlyWhileInvisible) {
  Push(120, 6, false, 1.0f);
  EXPECT_EQ(blur.GetCurrent(0).passes, 6) << "taken at once while nothing shows";
  blur.Update(kTicksPerSecond);
  EXPECT_NEAR(blur.GetCurrent(0).strength, 120.0f, 0.01f);
  Push(80, 3, true, 1.0f);
  // Halfway from 120 to 80 the strength is still near 100, so the new setting's 3 passes must
  // wait.
  blur.Update(kTicksPerSecond / 2.0f);
  EXPECT_EQ(blur.GetCurrent(0).passes, 6) << "kept while the blur shows";
  // Two pops undo the two pushes, leaving the base of strength 0 as the target of a one-second
  // fade.
  blur.Pop(0, 1.0f);
  blur.Pop(0, 1.0f);
  blur.Update(kTicksPerSecond);
  // Compared as an integer because the fade may end a rounding error away from 0.
  EXPECT_EQ(static_cast<int>(blur.GetCurrent(0).strength), 0);
  EXPECT_EQ(blur.GetCurrent(0).passes, 0) << "the base's once the strength truncates to 0";
}

TEST_F(BlurTest, StrengthAndPassesAreClamped) {
  struct Case {
    int strength, passes;
    float storedStrength;
    int storedPasses;
  };
  const Case cases[] = {{300, 1000, 255.0f, CBlurFilter::kMaxPasses}, {-5, -3, 0.0f, 0}, {128, 6, 128.0f, 6}};
  for (const Case& c : cases) {
    ASSERT_TRUE(blur.Set(0, c.strength, kWhite, c.passes, 0.02f, 128, true, true, false, 0.0f, false));
    EXPECT_EQ(blur.GetTop(0).strength, c.storedStrength) << c.strength;
    EXPECT_EQ(blur.GetTop(0).passes, c.storedPasses) << c.passes;
  }
}

TEST_F(BlurTest, FadeOfZeroShowsTheTopAtOnce) {
  Push(120, 6, true, 0.0f);
  blur.Update(1.0f);
  EXPECT_EQ(blur.GetCurrent(0).strength, 120.0f) << "set";
  blur.Pop(0, 0.0f);
  blur.Update(1.0f);
  EXPECT_EQ(blur.GetCurrent(0).strength, 0.0f) << "popped";
}

TEST_F(BlurTest, OpacityFromAlphaLevel) {
  struct Case {
    int alphaLevel;
    float opacity;
  };
  // The alpha level counts double and is capped at 255: 64 gives 128 / 255 of the strength, while
  // 128 would give 256 and so already yields the full 255.
  const Case cases[] = {{0, 0.0f}, {64, 255.0f * 128.0f / 255.0f}, {128, 255.0f}, {255, 255.0f}};
  for (const Case& c : cases) {
    CBlurFilter::Setting setting;
    setting.strength = 255.0f;
    setting.alphaLevel = c.alphaLevel;
    EXPECT_NEAR(CBlurFilter::Opacity(setting), c.opacity, 0.01f) << c.alphaLevel;
  }
}

TEST(BlackAndWhite, TransitionsToGreyAndBack) {
  CBlackAndWhiteFilter& filter = *CBlackAndWhiteFilter::GetSingleton();
  filter.Setup(true, 0.0f);
  filter.Update(1.0f);
  EXPECT_EQ(filter.GetLevel(), CBlackAndWhiteFilter::kGrey);
  EXPECT_TRUE(CBlackAndWhiteFilter::m_bActive);

  filter.Setup(false, 2.0f);
  int ticks = 0;
  int last = filter.GetLevel();
  // The tick limit ends the loop should the filter never become inactive; the count check below
  // then fails instead of the test hanging.
  while (CBlackAndWhiteFilter::m_bActive && ticks < 1000) {
    filter.Update(1.0f);
    EXPECT_LE(filter.GetLevel(), last);
    last = filter.GetLevel();
    ++ticks;
  }
  // At 59.94 ticks a second the transition lasts 119.88 ticks, so the 120th update completes it.
  EXPECT_EQ(ticks, 120) << "two seconds of ticks";
  // The active flag ends the transition, not the level, which may stop a step or two above 0.
  EXPECT_LE(last, 2);
  CBlackAndWhiteFilter::Shutdown();
}

// The third number selects the mirroring by quarters of 32768: none, vertical, both, then
// horizontal. A mirrored axis shows as a negative far coordinate.
TEST(Grain, TilesAcrossTheViewAndMirrorsByTheThirdNumber) {
  struct Case {
    int r3;
    float right, bottom;  // with no shift
  };
  // A 640 x 448 view over a 128-texel image at 2 pixels a texel: 2.5 x 1.75 repeats.
  const Case cases[] = {{0, 2.5f, 1.75f}, {8192, 2.5f, -1.75f}, {16384, -2.5f, -1.75f}, {24576, -2.5f, 1.75f}};
  for (const Case& c : cases) {
    const CGrain::TexCoords coords = CGrain::ComputeTexCoords(640.0f, 448.0f, 128.0f, 2, 0, 0, c.r3);
    EXPECT_EQ(coords.left, 0.0f);
    EXPECT_EQ(coords.right, c.right) << c.r3;
    EXPECT_EQ(coords.bottom, c.bottom) << c.r3;
  }
  const CGrain::TexCoords shifted = CGrain::ComputeTexCoords(640.0f, 448.0f, 128.0f, 2, 16384, 8192, 0);
  // The first two numbers shift by a fraction of the repeats: 16384 / 32768 of 2.5 is 1.25 across,
  // and 8192 / 32768 of 1.75 is 0.4375 down.
  EXPECT_EQ(shifted.left, 1.25f);
  EXPECT_EQ(shifted.top, 0.4375f);
}

}  // namespace
