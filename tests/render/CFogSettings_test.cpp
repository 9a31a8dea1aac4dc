// Fog settings reaching the render context and the render methods' parameters, and
// timed transitions: a transition of a thousandth of a second or less does nothing, a
// long step lands on the targets, the values move linearly with alpha at 255, and
// an empty fog range gives parameters of 0.

#include <gtest/gtest.h>

#include "FogFixture.h"
#include "render/CScreen.h"

namespace {

using fogtest::Fog;

// Drives the global fog objects through their setters and UpdateSettings, then reads the outcome
// from the render context and from CFog's shared parameters. Mode, distances and colour are
// checked straight after the setter, while the range parameters and the steps of a transition are
// checked after an update. UpdateSettings takes its step in ticks and StartTransition its length
// in seconds. The transition tests share one fixture whose starting values differ from the
// targets, so both "unchanged" and "arrived" can be told apart.
TEST_F(Fog, ModeSetsTheRenderContextsFogTypeWithRangeAdjustmentOff) {
  const struct {
    // The last row is a mode outside the named ones and must fall back to no fog.
    int mode;
    GXFogType type;
  } cases[] = {{0, GX_FOG_NONE}, {1, GX_FOG_PERSP_LIN}, {2, GX_FOG_PERSP_EXP}, {3, GX_FOG_PERSP_EXP2}, {7, GX_FOG_NONE}};
  for (const auto& c : cases) {
    // Switched on again for each mode, so the check below proves that SetMode itself turned it
    // off.
    Unit().SetFogRangeAdjustEnable(true);
    g_fog[0].SetMode(static_cast<CFog::EFogMode>(c.mode));
    EXPECT_EQ(Unit().GetFogTableMode(), c.type) << c.mode;
    EXPECT_FALSE(Unit().GetFogRangeAdjustEnable()) << c.mode;
  }
}

TEST_F(Fog, DistancesAndColourReachTheRenderContextAtOnce) {
  g_fog[3].SetStart(12.5f);
  g_fog[3].SetEnd(400.0f);
  g_fog[3].SetColor({1, 2, 3, 4});
  EXPECT_EQ(Unit().GetFogStart(), 12.5f);
  EXPECT_EQ(Unit().GetFogEnd(), 400.0f);
  EXPECT_EQ(Unit().GetFogColour(), (ZQGL::Colour{1, 2, 3, 4}));
}

TEST_F(Fog, EnableAndDisableSwitchTheRenderContextsFogAndTheLastParameter) {
  CFog::Enable();
  EXPECT_TRUE(Unit().GetFogEnable());
  EXPECT_EQ(static_cast<float>(CFog::s_FogParams[3]), 1.0f);
  CFog::Disable();
  EXPECT_FALSE(Unit().GetFogEnable());
  EXPECT_EQ(static_cast<float>(CFog::s_FogParams[3]), 0.0f);
}

TEST_F(Fog, ParametersRunFromStartToEndAndAreZeroForAnEmptyRange) {
  // The scale is 1 / (start - end) and the offset start / (start - end): 80 to 100 gives 1 / -20 =
  // -0.05 and 80 / -20 = -4. A range of about 0.001 or a reversed one counts as empty, which
  // avoids dividing by almost nothing.
  const struct {
    float start, end, scale, offset;
  } cases[] = {
      {80.0f, 100.0f, -0.05f, -4.0f}, {0.0f, 0.5f, -2.0f, 0.0f},      {50.0f, 50.0f, 0.0f, 0.0f},
      {50.0f, 50.001f, 0.0f, 0.0f},   {100.0f, 80.0f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    g_fog[1].SetStart(c.start);
    g_fog[1].SetEnd(c.end);
    g_fog[1].UpdateSettings(1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(CFog::s_FogParams[0]), c.scale) << c.start << " " << c.end;
    EXPECT_FLOAT_EQ(static_cast<float>(CFog::s_FogParams[1]), c.offset) << c.start << " " << c.end;
    // The object's index over the eight texture rows: 1 / 8.
    EXPECT_EQ(static_cast<float>(CFog::s_FogParams[2]), 0.125f);
  }
}

class FogTransition : public Fog {
 protected:
  void SetUp() override {
    Fog::SetUp();
    fog.SetColor({10, 20, 30, 40});
    fog.SetStart(5.0f);
    fog.SetEnd(50.0f);
    fog.SetRamp(0.1f, 0.9f);
  }
  // Alpha is left out because it ends at 255, not at the 7 that StartTransition passes. Ramp
  // targets are given in percent, so 33 arrives as 0.33.
  void ExpectOnTargets() {
    EXPECT_EQ(fog.GetColor().r, 201);
    EXPECT_EQ(fog.GetColor().g, 103);
    EXPECT_EQ(fog.GetColor().b, 53);
    EXPECT_EQ(fog.GetStart(), 12.3f);
    EXPECT_EQ(fog.GetEnd(), 45.6f);
    EXPECT_EQ(fog.GetRampStart(), 33.0f / 100.0f);
    EXPECT_EQ(fog.GetRampEnd(), 77.0f / 100.0f);
  }
  void StartTransition(float seconds) { fog.StartTransition({201, 103, 53, 7}, 12.3f, 45.6f, 33.0f, 77.0f, seconds); }

  CFog& fog = g_fog[2];
};

TEST_F(FogTransition, OfAThousandthOfASecondOrLessChangesNothing) {
  for (float seconds : {0.001f, 0.0f, -3.0f}) {
    StartTransition(seconds);
    // A step this long would finish any transition that had started, so unchanged values mean none
    // did.
    fog.UpdateSettings(600.0f);
    EXPECT_EQ(fog.GetColor().r, 10) << seconds;
    EXPECT_EQ(fog.GetColor().a, 40) << seconds;
    EXPECT_EQ(fog.GetStart(), 5.0f) << seconds;
    EXPECT_EQ(fog.GetEnd(), 50.0f) << seconds;
    EXPECT_EQ(fog.GetRampStart(), 0.1f) << seconds;
    EXPECT_EQ(fog.GetRampEnd(), 0.9f) << seconds;
  }
}

TEST_F(FogTransition, StepLongerThanTheTimeLeftLandsOnTheTargetsAndEndsIt) {
  StartTransition(0.5f);
  EXPECT_EQ(fog.GetStart(), 5.0f);  // nothing moves before the next update
  fog.UpdateSettings(60.0f);
  ExpectOnTargets();
  EXPECT_EQ(fog.GetColor().a, 255);
  EXPECT_LE(fog.GetTransitionTimeLeft(), 0.001f);
  // A transition still running would pull the start back to 12.3 at the next update.
  fog.SetStart(1.0f);
  fog.UpdateSettings(60.0f);
  EXPECT_EQ(fog.GetStart(), 1.0f);
}

TEST_F(FogTransition, MovesLinearlyWithAlphaAt255AndLandsOnTheTargets) {
  StartTransition(1.0f);
  // m_sTickPerSecondInv is the length of a tick in seconds, so dividing by it turns seconds into
  // ticks.
  const float halfSecond = 0.5f / CScreen::m_sTickPerSecondInv;  // in ticks
  fog.UpdateSettings(halfSecond);
  EXPECT_NEAR(fog.GetStart(), (5.0f + 12.3f) / 2, 1e-4);
  EXPECT_NEAR(fog.GetEnd(), (50.0f + 45.6f) / 2, 1e-4);
  EXPECT_NEAR(fog.GetRampEnd(), (0.9f + 0.77f) / 2, 1e-6);
  EXPECT_EQ(fog.GetColor().r, 105);  // (10 + 201) / 2, truncated
  EXPECT_EQ(fog.GetColor().a, 255);
  // Green and blue are truncated as well: (20 + 103) / 2 = 61.5 gives 61 and (30 + 53) / 2 = 41.5
  // gives 41.
  EXPECT_EQ(Unit().GetFogColour(), (ZQGL::Colour{105, 61, 41, 255}));
  // The second half uses up the time left; the exact comparisons then demand the targets
  // themselves, not a sum with rounding errors.
  fog.UpdateSettings(halfSecond);
  ExpectOnTargets();
}

}  // namespace
