// Rally mode: the event queue, kill streaks and their bonus, the meter making it ready,
// the rally button activating it with its effects, the drain ending it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/AudioBus.h"
#include "core/GameTicks.h"
#include "audio/Music.h"
#include "effects/CBloomFilter.h"
#include "effects/CBlurFilter.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "input/ControllerTuning.h"
#include "player/Player/Player.h"
#include "player/Player/PlayerSP.h"
#include "player/tuning/PlayerTuning.h"
#include "player/Player/RallyModeManager.h"
#include "script/services/SlowMotion.h"
#include "tests/player/FilledPlayerSteps.h"

namespace {

using Rally = RallyModeManager;
constexpr uint32_t kRallyBus = 0x77B281FC;  // "RallyMode"

// Each test gets a zeroed settings block of its own, so no game flag is set unless the test sets
// it. The player is made after the block is attached and destroyed before the old one returns.
class RallyModeTest : public testing::Test {
 protected:
  void SetUp() override {
    savedTuning_ = g_playerTuning;
    savedControllerTuning_ = g_controllerTuning;
    savedCore_ = g_GameSettings.GetCoreSettings();
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    g_GameSettings.AttachCoreSettings(&core_);
    player_ = std::make_unique<PlayerSP>();
  }
  void TearDown() override {
    player_.reset();
    // Slow motion, the filter stacks and the audio bus are global and outlive the player, so a
    // test that ends with the mode active would otherwise leak them into the next.
    SlowQOR_Stop();
    CBloomFilter::GetSingleton()->ResetSettings();
    CBlurFilter::GetSingleton()->ResetSettings();
    DeactivateBus(kRallyBus, 1);
    g_GameSettings.AttachCoreSettings(savedCore_);
    g_playerTuning = savedTuning_;
    g_controllerTuning = savedControllerTuning_;
  }

  Rally& rally() { return player_->GetRallyModeManager(); }
  // Queued events change nothing until the next Update, which handles them together. Several kills
  // queued in one call therefore count as one batch.
  void Queue(int32_t category, int times) {
    for (int i = 0; i < times; ++i) rally().AddToRallyQueue(category);
  }
  // Takes the only path to active: a full meter, one update to become ready, then the state
  // change. A failed ASSERT here leaves only this helper, and the calling test goes on.
  void MakeActive() {
    rally().SetPoints(Rally::kMaxPoints);
    rally().Update(1.0f);
    ASSERT_EQ(rally().GetState(), Rally::kReady);
    rally().SetState(Rally::kActive);
    ASSERT_EQ(rally().GetState(), Rally::kActive);
  }

  PlayerTuning savedTuning_;
  ControllerTuning savedControllerTuning_;
  SCoreGameSettings* savedCore_ = nullptr;
  SCoreGameSettings core_;
  // Declared before player_, so the steps are filled before the player is made and outlive him.
  playertest::FilledPlayerSteps steps_;
  std::unique_ptr<PlayerSP> player_;
};

// The meter would reach 10 x 20 = 200 but stops at 100.
TEST_F(RallyModeTest, TheEleventhEventIsDroppedAndEveryUpdateEmptiesTheQueue) {
  Queue(4, 11);
  EXPECT_EQ(rally().GetQueueCount(), Rally::kQueueSize);
  rally().Update(1.0f);
  EXPECT_EQ(rally().GetQueueCount(), 0);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 100.0f) << "ten objectives of 20, clamped";
}

TEST_F(RallyModeTest, ThreeKillsStartAStreakWhoseBonusComesThreeSecondsLater) {
  Queue(2, 3);
  rally().Update(1.0f);
  EXPECT_EQ(rally().GetKillStreak(), 3);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 9.0f);
  // The window opens at the queue and the same update's step runs it down.
  EXPECT_NEAR(rally().GetMultiKillTimer(), Rally::kMultiKillSeconds, 1.0f / kTicksPerSecond + 1e-4f);
  // The window is still open after 2.9 seconds plus the first tick; the next 0.2 seconds pass its
  // end, and only then are the 25 points added to the 9 from the kills.
  rally().Update(kTicksPerSecond * 2.9f);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 9.0f);
  rally().Update(kTicksPerSecond * 0.2f);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 9.0f + 25.0f) << "the three-kill bonus";
}

// Two kills give 6 points. The third comes 2 seconds later, inside the window, and gives its own 3
// plus 3 for the streak's new size, 12 in all. Three kills in a single update get no such extra.
TEST_F(RallyModeTest, AKillWhileAStreakRunsAddsTheNewStreakSizeAndRestartsTheWindow) {
  Queue(2, 2);
  rally().Update(1.0f);
  rally().Update(kTicksPerSecond * 2.0f);
  Queue(2, 1);
  rally().Update(1.0f);
  EXPECT_EQ(rally().GetKillStreak(), 3);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 3.0f * 3.0f + 3.0f);
  // The window opens at the queue and the same update's step runs it down.
  EXPECT_NEAR(rally().GetMultiKillTimer(), Rally::kMultiKillSeconds, 1.0f / kTicksPerSecond + 1e-4f);
}

TEST_F(RallyModeTest, AFullMeterMakesItReadyAndTheButtonActivatesItWithItsEffects) {
  g_playerTuning.rallyDamageFactor = 0.5f;
  // The mode is still inactive here, so the request is ignored and the damage factor stays 1.
  rally().SetState(Rally::kActive);
  EXPECT_EQ(rally().GetState(), Rally::kInactive) << "active only from ready";
  EXPECT_FLOAT_EQ(rally().GetPlayerReceiveDamage(), 1.0f);
  MakeActive();
  EXPECT_FLOAT_EQ(rally().GetPlayerReceiveDamage(), 0.5f);
  EXPECT_GT(g_slowQorTimer, 0.0f);
  EXPECT_FLOAT_EQ(g_slowQorScalar, 0.75f);
  EXPECT_EQ(GetActiveBus(1), kRallyBus);
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 9);
  // The depths are absolute counts, so they rely on view 0's stacks being empty when the test
  // starts.
  EXPECT_EQ(CBloomFilter::GetSingleton()->GetDepth(0), 1);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(0), 1);
  // Damage taken is scaled while active.
  for (float& maximum : g_playerTuning.maximumHealth) maximum = 100.0f;
  player_->Health().Set(100.0f);
  // 20 x 0.5 = 10 damage, which leaves 90 of 100.
  player_->ModifyHealth(-20.0f);
  EXPECT_FLOAT_EQ(player_->GetHealth(), 90.0f);

  // Leaving active must undo each effect that entering it started: slow motion, bus, bloom and
  // blur, with a music event of its own.
  rally().SetState(Rally::kInactive);
  EXPECT_EQ(rally().GetState(), Rally::kInactive);
  EXPECT_FLOAT_EQ(g_slowQorTimer, 0.0f);
  EXPECT_EQ(GetActiveBus(1), 0u);
  EXPECT_EQ(MUSIC_GetLastSentEvent(), 10);
  EXPECT_EQ(CBloomFilter::GetSingleton()->GetDepth(0), 0);
  EXPECT_EQ(CBlurFilter::GetSingleton()->GetDepth(0), 0);
}

TEST_F(RallyModeTest, TheMeterDrainsWhileActiveAndEmptyEndsIt) {
  MakeActive();
  rally().Update(kTicksPerSecond);
  // The drain rate is in points per second, since one second of ticks removes it exactly once.
  EXPECT_NEAR(rally().GetPoints(), 100.0f - g_playerTuning.rallyDrainRate, 1e-3f);
  rally().Update(kTicksPerSecond * 100.0f);
  EXPECT_EQ(rally().GetState(), Rally::kInactive);
  EXPECT_FLOAT_EQ(rally().GetPoints(), 0.0f);
  EXPECT_EQ(GetActiveBus(1), 0u);
}

// The awards the rally meter of the player's view is told to show, by what was queued
// in one update: headshot, nemesis, category 4 and melee at once; a streak's when its
// window closes, by its size; none for the rest.
TEST_F(RallyModeTest, EachAwardingEventShowsItsAwardOnTheViewsRallyMeter) {
  struct Case {
    int32_t category;
    int times;
    std::vector<int> awards;
  };
  // For kills of category 2 the award follows the streak's size: none for one, then 2, 3 and 4 for
  // as many kills, and 5 for six.
  const Case cases[] = {
      {1, 1, {8}}, {3, 1, {9}}, {4, 1, {1}}, {6, 1, {7}}, {10, 1, {}}, {16, 1, {}},
      {2, 1, {}},  {2, 2, {2}}, {2, 3, {3}}, {2, 4, {4}}, {2, 6, {5}},
  };
  // The hook's lambda captures nothing, so it can only record into statics; shown is cleared for
  // each row.
  static std::vector<int> shown;
  static int shownPlayer = -1;
  auto& services = kestrel::game::g_services;
  const auto saved = services.hudRallyAward;
  services.hudRallyAward = [](int player, int award) {
    shownPlayer = player;
    shown.push_back(award);
  };
  for (const Case& c : cases) {
    rally().Reset();
    shown.clear();
    Queue(c.category, c.times);
    rally().Update(1.0f);
    // The first update handles the queue and shows the immediate awards. This one runs 0.1 seconds
    // past the window, so a streak's award arrives as well.
    rally().Update(kTicksPerSecond * (Rally::kMultiKillSeconds + 0.1f));
    EXPECT_EQ(shown, c.awards) << "category " << c.category << " x" << c.times;
    if (!shown.empty()) EXPECT_EQ(shownPlayer, player_->GetPlayerIndex());
  }
  // The fixture does not restore this hook. The loop uses EXPECT rather than ASSERT, so a failed
  // row still reaches this line.
  services.hudRallyAward = saved;
}

TEST_F(RallyModeTest, AMultiplayerGameNeverMakesItReady) {
  core_.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  ASSERT_TRUE(g_GameSettings.IsMultiplayer());
  // The same steps make the mode ready in MakeActive, so the multiplayer flag alone makes the
  // difference.
  rally().SetPoints(Rally::kMaxPoints);
  rally().Update(1.0f);
  EXPECT_EQ(rally().GetState(), Rally::kInactive);
}

}  // namespace
