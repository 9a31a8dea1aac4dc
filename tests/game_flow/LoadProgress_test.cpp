/*
 * Checks the loading bar's arithmetic: each new message opens the next section, a fraction or an
 * open-ended step moves on within it, and the two together give the overall progress. That state
 * is global, so the fixture resets it before each test and supplies a fixed frame delta in place
 * of the real clock.
 */
#include "game/flow/LoadProgress.h"

#include <gtest/gtest.h>

namespace {

float g_testFrameDelta = 2.0f;
float TestFrameDelta() { return g_testFrameDelta; }

class LoadProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    Gameloop_ResetProgress();
    Gameloop_SetProgressFrameDeltaSource(TestFrameDelta);
    g_testFrameDelta = 2.0f;
  }
  // The source is global too, so this file's function is detached before other tests run.
  void TearDown() override { Gameloop_SetProgressFrameDeltaSource(nullptr); }
};

const char kStage01[] = "ResMgr: Stage01";
const char kStage02[] = "ResMgr: Stage02";

TEST_F(LoadProgressTest, StepsBelowATenthOfASectionAreIgnored) {
  Gameloop_UpdateProgress(kStage01, 0.0f);
  EXPECT_EQ(Gameloop_GetProgressSection(), 1);
  Gameloop_UpdateProgress(kStage01, 0.05f);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.0f);
  Gameloop_UpdateProgress(kStage01, 0.1f);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.1f);
  // Section 1 plus a tenth of it, over the bar's 17 parts.
  EXPECT_FLOAT_EQ(Gameloop_GetProgress(), 1.1f / 17.0f);
}

TEST_F(LoadProgressTest, ANewMessageOpensASectionAndNoMessageKeepsIt) {
  Gameloop_UpdateProgress(kStage01, 0.2f);
  Gameloop_UpdateProgress(kStage02, 0.5f);
  EXPECT_EQ(Gameloop_GetProgressSection(), 2);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.5f);
  // With a fifth of the stream left the loader sends no message: same section.
  Gameloop_UpdateProgress(nullptr, 0.8f);
  // An empty message counts as none, and the step of 0.15 is large enough to be taken.
  Gameloop_UpdateProgress("", 0.95f);
  EXPECT_EQ(Gameloop_GetProgressSection(), 2);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.95f);
  EXPECT_FLOAT_EQ(Gameloop_GetProgress(), 2.95f / 17.0f);
}

TEST_F(LoadProgressTest, AFullFractionCompletesTheSectionEvenInSmallSteps) {
  Gameloop_UpdateProgress(kStage01, 0.95f);
  Gameloop_UpdateProgress(kStage01, 1.0f);  // a step of 0.05, but the whole
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 1.0f);
  Gameloop_UpdateProgress(kStage01, 0.0f);  // a finished section stays finished
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 1.0f);
}

// A negative fraction means the length is unknown, so time drives the bar. At 2 ticks a call, the
// first 60 calls make exactly 120 ticks and the 61st goes past.
TEST_F(LoadProgressTest, OpenEndedStepsCreepATenthPer120Ticks) {
  Gameloop_UpdateProgress("Objects", -1.0f);
  for (int frame = 0; frame < 59; ++frame) Gameloop_UpdateProgress("Objects", -1.0f);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.0f);  // 120 ticks counted, not past
  Gameloop_UpdateProgress("Objects", -1.0f);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 0.1f);
  // Nine more tenths at 61 calls each need 549 calls; these 1220 run well beyond the full section.
  for (int frame = 0; frame < 61 * 20; ++frame) Gameloop_UpdateProgress("Objects", -1.0f);
  EXPECT_FLOAT_EQ(Gameloop_GetSectionComplete(), 1.0f);  // capped
}

}  // namespace
