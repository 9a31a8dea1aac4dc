// The demo level's territories (map variation 14) played by the last side standing in
// a two-player split screen: each side has one life. Player 0 (the Allies) shoots
// player 1 (the Axis), whose side's life brings him back with the next wave; shot
// again, his side has no life left and nobody standing: the Allies win the round,
// which the level ender ends ten seconds later. Played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerSpawnManager.h"
#include "tests/app/SplitScreenRound.h"
#include "tests/support/FirstFrame.h"

namespace lives_round {

constexpr int kFrames = 1400;
constexpr uint8_t kTerritoriesVariation = 14;

struct RoundFrame {
  bool livesOn = false;
  int32_t axisLives = 0;
  bool axisWaiting = false;  // player 1 waits for a wave
  bool axisDead = false;     // player 1 is recorded dead
  bool roundEnded = false;
  bool levelCompleted = false;
  bool operator==(const RoundFrame&) const = default;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t startLives[2] = {};
  int winningTeamField = 0;
  int32_t axisDeaths = 0;
};

Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round({kTerritoriesVariation,
                                         {KESTREL_SOURCE_DIR "/tests/app/lives_player0_input.txt",
                                          KESTREL_SOURCE_DIR "/tests/app/lives_player1_input.txt"},
                                         {},
                                         0.0f});
  const MultiPlayerSpawnManager* spawns = MultiPlayerSpawnManager::GetInstance();
  if (spawns == nullptr) return run;
  run.startLives[0] = spawns->GetTeamRecord(ETEAM_1).livesLeft;
  run.startLives[1] = spawns->GetTeamRecord(ETEAM_2).livesLeft;
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    spawns = MultiPlayerSpawnManager::GetInstance();
    run.frames.push_back({spawns->IsLivesSystemOn(), spawns->GetTeamRecord(ETEAM_2).livesLeft,
                          spawns->GetPlayerSlot(1).willRespawn, spawns->GetPlayerSlot(1).deadAvatar != nullptr,
                          MultiPlayerLevelEnder::IsAddedToSceneGraph(), g_GameSettings.IsLevelCompleted()});
  }
  run.winningTeamField = round.Core().GetWinningTeam();
  run.axisDeaths = round.Core().mpRoundStats[1].deaths;
  return run;
}

using testsupport::FirstFrame;

TEST(LivesRound, TheAxisShotTwiceHaveNoLifeLeftAndTheAlliesWinTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(first.startLives[0], 1) << "the variation's lives object";
  EXPECT_EQ(first.startLives[1], 1);
  EXPECT_TRUE(first.frames[0].livesOn);

  // The first death's end takes the Axis' life: player 1 waits for the wave, then
  // comes back.
  const int waiting = FirstFrame(first.frames, 0, [](const RoundFrame& f) { return f.axisDead; });
  ASSERT_GT(waiting, 30);
  EXPECT_TRUE(first.frames[waiting].axisWaiting);
  EXPECT_EQ(first.frames[waiting].axisLives, 0);
  const int back = FirstFrame(first.frames, waiting, [](const RoundFrame& f) { return !f.axisDead; });
  ASSERT_GT(back, waiting);
  EXPECT_LE(back - waiting, 31) << "the next wave, a second apart";
  EXPECT_FALSE(first.frames[back].roundEnded);

  // The second death finds no life: he stays dead, his side is eliminated and the round
  // end starts in that frame; the lives system goes off.
  const int eliminated = FirstFrame(first.frames, back, [](const RoundFrame& f) { return f.axisDead; });
  ASSERT_GT(eliminated, back);
  EXPECT_FALSE(first.frames[eliminated].axisWaiting);
  const int ended = FirstFrame(first.frames, 0, [](const RoundFrame& f) { return f.roundEnded; });
  EXPECT_EQ(ended, eliminated);
  EXPECT_FALSE(first.frames[ended].livesOn);
  // Ten seconds later the round is recorded completed, won by the Allies.
  const int completed = FirstFrame(first.frames, 0, [](const RoundFrame& f) { return f.levelCompleted; });
  EXPECT_NEAR(completed - ended, 300, 1);
  EXPECT_EQ(first.winningTeamField, 1);
  EXPECT_EQ(first.axisDeaths, 2);

  const Round second = PlayRound();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.winningTeamField, first.winningTeamField);
}

}  // namespace lives_round
