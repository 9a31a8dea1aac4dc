// The fog objects in checkpoints: each element of g_fog comes back to its own values,
// targets and time left; the mode is not part of a checkpoint.

#include <gtest/gtest.h>

#include <cstring>

#include "FogFixture.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"

namespace {

// Runs the global fog objects through one store and restore. The fixture gives the global game
// settings a zeroed block to work on, then the test sets every element of g_fog differently, stops
// one of them in mid-transition and takes a snapshot with Of. After the store, Scramble overwrites
// everything, so a field that matches its snapshot again can only have come from the checkpoint.
SCoreGameSettings g_core;

class FogCheckpoint : public fogtest::Fog {
 protected:
  void SetUp() override {
    Fog::SetUp();
    // g_core outlives each test, so it is wiped here; it has to be attached before TotalReset
    // fills it.
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
  }
  void TearDown() override {
    g_GameSettings.AttachCoreSettings(nullptr);
    Fog::TearDown();
  }
  static void Scramble() {
    for (CFog& fog : g_fog) {
      fog.SetColor({9, 9, 9, 9});
      fog.SetStart(-1.0f);
      fog.SetEnd(-2.0f);
      fog.SetRamp(0.5f, 0.5f);
      // The long transition gives each object a wrong time left and wrong targets too, not just
      // wrong current values.
      fog.StartTransition({0, 0, 0, 0}, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
      fog.SetMode(CFog::FOG_MODE_EXPONENTIAL);
    }
  }
};

struct Values {
  uint8_t r, g, b, a;
  float start, end, rampStart, rampEnd, timeLeft;
};

Values Of(const CFog& fog) {
  const CColor c = fog.GetColor();
  return {c.r, c.g, c.b, c.a, fog.GetStart(), fog.GetEnd(), fog.GetRampStart(), fog.GetRampEnd(),
          fog.GetTransitionTimeLeft()};
}

void ExpectSame(const Values& got, const Values& want, int k) {
  EXPECT_EQ(got.r, want.r) << k;
  EXPECT_EQ(got.g, want.g) << k;
  EXPECT_EQ(got.b, want.b) << k;
  EXPECT_EQ(got.a, want.a) << k;
  EXPECT_EQ(got.start, want.start) << k;
  EXPECT_EQ(got.end, want.end) << k;
  EXPECT_EQ(got.rampStart, want.rampStart) << k;
  EXPECT_EQ(got.rampEnd, want.rampEnd) << k;
  EXPECT_EQ(got.timeLeft, want.timeLeft) << k;
}

TEST_F(FogCheckpoint, EachObjectComesBackWithItsValuesTargetsAndTimeLeft) {
  for (int k = 0; k < CFog::kFogCount; ++k) {
    const auto n = static_cast<uint8_t>(k);
    // Every value but alpha depends on k, so swapped elements show up: k = 2 gets colour 12, 22,
    // 32 and start 10.
    g_fog[k].SetColor({static_cast<uint8_t>(10 + n), static_cast<uint8_t>(20 + n), static_cast<uint8_t>(30 + n), 40});
    g_fog[k].SetStart(5.0f * k);
    g_fog[k].SetEnd(100.0f + k);
    g_fog[k].SetRamp(0.01f * k, 1.0f - 0.01f * k);
    g_fog[k].SetMode(CFog::FOG_MODE_LINEAR);
  }
  g_fog[2].StartTransition({200, 150, 100, 50}, 60.0f, 70.0f, 20.0f, 80.0f, 2.0f);
  // Stops the two-second transition partway, so the snapshot holds in-between values and a time
  // left that is neither 0 nor 2.
  g_fog[2].UpdateSettings(30.0f);
  Values before[CFog::kFogCount];
  for (int k = 0; k < CFog::kFogCount; ++k) before[k] = Of(g_fog[k]);

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  Scramble();
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  for (int k = 0; k < CFog::kFogCount; ++k) ExpectSame(Of(g_fog[k]), before[k], k);
  // The store was made in linear mode; Scramble's exponential mode must survive the restore.
  EXPECT_EQ(g_fog[0].GetMode(), CFog::FOG_MODE_EXPONENTIAL);
  // The restored transition still heads for its own targets.
  g_fog[2].UpdateSettings(600.0f);
  EXPECT_EQ(g_fog[2].GetStart(), 60.0f);
  EXPECT_EQ(g_fog[2].GetColor().r, 200);
}

}  // namespace
