// The match clock: the announcer calls out 60, 30, 10 and 5 seconds left once each,
// the round ends when the time is up, and a match without a limit never ends by time.

#include "game/flow/MultiplayerClock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "core/GameTicks.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "scene/CScene.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"

namespace {

constexpr float kFrameTicks = 2.0f;  // a level frame waits two retraces

class MultiplayerClock : public testing::Test {
 protected:
  void SetUp() override { MultiPlayerNarrator::ClearAnnounced(); }
  void TearDown() override {
    StartMultiplayerClock(0);
    MultiPlayerNarrator::ClearAnnounced();
  }
};

TEST_F(MultiplayerClock, FiveMinutesAnnounceEachCalloutOnceThenEndTheRound) {
  StartMultiplayerClock(5);
  EXPECT_FLOAT_EQ(g_mpTimeLimit, 5 * 60 * kTicksPerSecond);
  std::map<int32_t, float> secondsLeftAt;  // message -> seconds left when it came
  size_t heard = 0;
  int frames = 0;
  while (g_mpTimeLimit > 0.0f && frames++ < 100000) {
    UpdateMultiplayerClock(kFrameTicks);
    const auto& announced = MultiPlayerNarrator::GetAnnouncedGeneralMessages();
    for (; heard < announced.size(); ++heard) secondsLeftAt.emplace(announced[heard], g_mpTimeLimit / kTicksPerSecond);
  }
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedGeneralMessages(), (std::vector<int32_t>{4, 5, 6, 7}));
  const struct {
    int32_t message;
    float seconds;
  } callouts[] = {{4, 60.0f}, {5, 30.0f}, {6, 10.0f}, {7, 5.0f}};
  for (const auto& callout : callouts) {
    ASSERT_EQ(secondsLeftAt.count(callout.message), 1u) << callout.message;
    EXPECT_GE(secondsLeftAt[callout.message], callout.seconds) << callout.message;
    EXPECT_LT(secondsLeftAt[callout.message], callout.seconds + 1.0f) << callout.message;
  }
  EXPECT_EQ(g_mpTimeLimit, -1.0f);
  EXPECT_TRUE(g_GameSettings.IsMPRoundDrawn());  // nobody won
  UpdateMultiplayerClock(kFrameTicks);  // an ended round stays ended
  EXPECT_EQ(g_mpTimeLimit, -1.0f);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedGeneralMessages().size(), 4u);
}

TEST_F(MultiplayerClock, NoLimitNeverEndsTheMatch) {
  StartMultiplayerClock(0);
  for (int frame = 0; frame < 100000; ++frame) UpdateMultiplayerClock(kFrameTicks);
  EXPECT_EQ(g_mpTimeLimit, 0.0f);
  EXPECT_TRUE(MultiPlayerNarrator::GetAnnouncedGeneralMessages().empty());
}

TEST_F(MultiplayerClock, ANewMatchAnnouncesAgain) {
  StartMultiplayerClock(1);
  while (g_mpTimeLimit > 0.0f) UpdateMultiplayerClock(kFrameTicks);
  StartMultiplayerClock(1);
  while (g_mpTimeLimit > 0.0f) UpdateMultiplayerClock(kFrameTicks);
  EXPECT_EQ(MultiPlayerNarrator::GetAnnouncedGeneralMessages(), (std::vector<int32_t>{4, 5, 6, 7, 4, 5, 6, 7}));
}

// A round end a mode started (the Axis reached the limit) stops the clock: nothing more
// is called out and the clock's end never comes to record another winner.
TEST_F(MultiplayerClock, ARoundEndedByAModeStopsTheClock) {
  SCoreGameSettings* const saved = g_GameSettings.GetCoreSettings();
  SCoreGameSettings core;
  std::memset(static_cast<void*>(&core), 0, sizeof core);
  core.mpGameFlags = SCoreGameSettings::kMultiplayer | SCoreGameSettings::kTeamGame;
  g_GameSettings.AttachCoreSettings(&core);
  MultiPlayerLevelEnder::InitClass();
  StartMultiplayerClock(1);
  MultiPlayerLevelEnder::AddToSceneGraph(ETEAM_2, nullptr, 299.7f, true, true);
  for (int frame = 0; frame < 2000; ++frame) UpdateMultiplayerClock(kFrameTicks);
  EXPECT_EQ(g_mpTimeLimit, 0.0f);
  EXPECT_TRUE(MultiPlayerNarrator::GetAnnouncedGeneralMessages().empty());
  EXPECT_EQ(MultiPlayerLevelEnder::GetInstance()->GetWinningTeam(), ETEAM_2);
  EXPECT_EQ(core.mpRoundFlags, 0);  // the winner is recorded by the round end, not the clock
  CScene::g_scene.Reset();
  MultiPlayerLevelEnder::InitClass();
  g_GameSettings.AttachCoreSettings(saved);
}

}  // namespace
