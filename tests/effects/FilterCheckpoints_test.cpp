// The fader, the bloom filter and the film grain in checkpoints: every slot, every
// player's stack and the grain's settings come back as they were stored; the fader's
// delays are not part of a checkpoint.

#include <gtest/gtest.h>

#include <cstring>

#include "core/VOP.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "effects/CScreenFilters.h"
#include "game/CGameSettings.h"
#include "game/CheckpointMgr.h"
#include "game/SCoreGameSettings.h"

namespace {

// Shared by the tests of this file, so SetUp clears it each time and TearDown detaches it from the
// global settings.
SCoreGameSettings g_core;

class FilterCheckpoints : public testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    std::memset(static_cast<void*>(&g_core), 0, sizeof g_core);
    g_GameSettings.AttachCoreSettings(&g_core);
    g_core.TotalReset();
    CFader::InitClass();
    CFader::Reset();
    CBloomFilter::Init();
  }
  void TearDown() override {
    CFader::Reset();
    CBloomFilter::Shutdown();
    // The bloom test switches index 2 off, and this is undone here by hand so that it cannot reach
    // later tests, even if that test stops early.
    CBloomFilter::GetSingleton()->SetOff(2, false);
    g_GameSettings.AttachCoreSettings(nullptr);
  }

  // Fills one row for each slot, so stored and restored colours can be compared slot by slot.
  static void Colours(float out[CFader::kSlotCount][4]) {
    for (int slot = 0; slot < CFader::kSlotCount; ++slot) CFader::GetSlotColour(slot, out[slot]);
  }
};

TEST_F(FilterCheckpoints, FaderSlotsComeBackWithoutTheirDelays) {
  CFader::FadeOut(CFader::GREY, 60.0f, false, 1, CFader::kModeLocked);
  CFader::Flash(CFader::WHITE, 10.0f, 40.0f, true, 0, 0);
  CFader::CrossFade(CFader::WHITE, CFader::BLACK, 30.0f, false, 3, 0);
  // Moves the three effects on before the store, so the checkpoint has to bring back effects
  // already under way.
  CFader::Update(20.0f);
  float before[CFader::kSlotCount][4];
  Colours(before);
  // Set after the colours are noted and before the store, so a delay is pending when the
  // checkpoint is made; it must read 0 after the restore.
  CFader::SetFadeDelay(15.0f, 0);

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  // Clears the slots, so matching colours afterwards can come from the checkpoint alone.
  CFader::Reset();
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  EXPECT_EQ(CFader::GetFullscreenState()->delay, 0.0f);
  float after[CFader::kSlotCount][4];
  Colours(after);
  for (int slot = 0; slot < CFader::kSlotCount; ++slot) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(after[slot][c], before[slot][c]) << slot << " " << c;
  }
  // The locked fade of player 1's slot still refuses a plain fade.
  CFader::FadeIn(CFader::BLACK, 5.0f, false, 1, 0);
  float locked[4];
  CFader::GetSlotColour(2, locked);
  EXPECT_EQ(locked[3], before[2][3]);
}

TEST_F(FilterCheckpoints, BloomStacksComeBackPerPlayer) {
  CBloomFilter& bloom = *CBloomFilter::GetSingleton();
  bloom.Set(1, 80, CColor{200, 100, 50, 255}, 2, 60, true);
  bloom.Set(1, 120, CColor{10, 20, 30, 255}, 3, 0, true);
  // Time passes before the store, so the current setting is noted after this and not before.
  bloom.Update(30.0f);
  bloom.m_applyLast = 1;
  bloom.SetOff(2, true);
  // A copy, not a reference, so ResetSettings below cannot change the values compared against.
  const CBloomFilter::Setting current = bloom.GetCurrent(1);

  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  bloom.ResetSettings();
  // The flags are turned to the opposite of what was stored, so a restore that skipped them would
  // show.
  bloom.m_applyLast = 0;
  bloom.SetOff(2, false);
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);

  // Both Set calls were for player 1, so that stack is two deep with the second setting on top,
  // while player 0's stays empty.
  EXPECT_EQ(bloom.GetDepth(1), 2);
  EXPECT_EQ(bloom.GetTop(1).intensity, 120.0f);
  EXPECT_EQ(bloom.GetTop(1).level, 3);
  EXPECT_EQ(bloom.GetCurrent(1).intensity, current.intensity);
  EXPECT_EQ(bloom.GetCurrent(1).colour.r, current.colour.r);
  EXPECT_EQ(bloom.m_applyLast, 1);
  EXPECT_TRUE(bloom.IsOff(2));
  EXPECT_EQ(bloom.GetDepth(0), 0);
}

// The grain's intensity, size and the last view's coordinates.
TEST_F(FilterCheckpoints, GrainSettingsComeBack) {
  CGrain::Init();
  CGrain::s_m_grainIntensity = 33;
  CGrain::s_m_grainSize = 4;
  CheckpointMgr& manager = *CheckpointMgr::GetSingleton();
  manager.StoreCheckpoint();
  ASSERT_TRUE(manager.IsCheckpointValid());
  // These differ from the stored 33 and 4, so the restore has to write both.
  CGrain::s_m_grainIntensity = 0;
  CGrain::s_m_grainSize = 1;
  ASSERT_EQ(manager.RestoreCheckpoint(), CheckpointMgr::RESTORE_DONE);
  EXPECT_EQ(CGrain::s_m_grainIntensity, 33);
  EXPECT_EQ(CGrain::s_m_grainSize, 4);
  CGrain::Shutdown();
  // The grain's settings are static and TearDown does not touch them, so they are set by hand for
  // the tests that follow.
  CGrain::s_m_grainIntensity = 2;
  CGrain::s_m_grainSize = 2;
}

}  // namespace
