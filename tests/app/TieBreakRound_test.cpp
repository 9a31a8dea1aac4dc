// A round of the demo level's team deathmatch (map variation 2) in a four-player split
// screen, played on the clock without a score limit and decided by the tie-break:
// player 0 of the Allies kills player 1 of the Axis (a point and a kill for the Allies),
// then his own team mate, player 2 (a point taken back, no kill). The clock runs out
// with the sides level at 0:0; the Allies' one kill against none gives them the round,
// and five seconds later it is recorded completed with the Allies as winners. Played
// twice alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/SplitScreenRound.h"

namespace tie_break_round {

constexpr int kPlayers = 4;
constexpr int kFrames = 480;
constexpr uint8_t kTeamDeathmatchVariation = 2;
// The clock's ticks: it runs out once both kills are scored (two ticks a frame).
constexpr float kClockTicks = 600.0f;

struct RoundFrame {
  bool roundEnded = false;
  bool levelCompleted = false;
  bool tieBreak = false;  // the clock ran out with the sides level
  int32_t teamPoints[2] = {};
  int32_t kills[kPlayers] = {};
  int32_t deaths[kPlayers] = {};
  bool operator==(const RoundFrame&) const = default;
};

struct Round {
  std::vector<RoundFrame> frames;
  int winningTeamField = 0;
  int enderTeam = 0;
  std::string result;
  std::vector<uint32_t> announced;
};

Round PlayRound() {
  Round run;
  // Players 0 and 2 are the Allies, 1 and 3 the Axis (the split-screen option's sides).
  kestrel::test::SplitScreenRound round(
      {kTeamDeathmatchVariation,
       {KESTREL_SOURCE_DIR "/tests/app/tie_player0_input.txt", KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt",
        KESTREL_SOURCE_DIR "/tests/app/tie_player2_input.txt", kestrel::test::kStillInput},
       {0},
       kClockTicks});
  SCoreGameSettings& core = round.Core();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen{MultiPlayerLevelEnder::IsAddedToSceneGraph(), g_GameSettings.IsLevelCompleted(),
                    g_GameSettings.IsMPRoundDrawn(), {core.mpTeamRoundPoints[0], core.mpTeamRoundPoints[1]}};
    for (int i = 0; i < kPlayers; ++i) {
      seen.kills[i] = core.mpRoundStats[i].kills;
      seen.deaths[i] = core.mpRoundStats[i].deaths;
    }
    run.frames.push_back(seen);
  }
  run.winningTeamField = core.GetWinningTeam();
  if (const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance()) {
    run.enderTeam = ender->GetWinningTeam();
    run.result = ender->GetResultText();
  }
  run.announced = MultiPlayerNarrator::GetAnnouncedAliases();

  return run;
}

int FirstFrame(const Round& run, bool (*seen)(const RoundFrame&)) {
  for (size_t frame = 0; frame < run.frames.size(); ++frame) {
    if (seen(run.frames[frame])) return static_cast<int>(frame);
  }
  return -1;
}

TEST(TieBreakRound, FourPlayersLevelOnScoreTheAlliesKillDecidesTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));

  // Player 0's kill of player 1 scores for the Allies; his kill of his team mate takes
  // the point back and counts no kill.
  const int enemyKilled = FirstFrame(first, [](const RoundFrame& f) { return f.deaths[1] == 1; });
  const int mateKilled = FirstFrame(first, [](const RoundFrame& f) { return f.deaths[2] == 1; });
  ASSERT_GT(enemyKilled, 30);
  ASSERT_GT(mateKilled, enemyKilled);
  EXPECT_EQ(first.frames[enemyKilled].teamPoints[0], 1);
  EXPECT_EQ(first.frames[enemyKilled].kills[0], 1);
  EXPECT_EQ(first.frames[mateKilled].teamPoints[0], 0);
  EXPECT_EQ(first.frames[mateKilled].kills[0], 1);

  // The clock runs out with the sides level: the round ends, and the tie-break finds
  // the Allies ahead on kills (one against none).
  const int ended = FirstFrame(first, [](const RoundFrame& f) { return f.roundEnded; });
  ASSERT_GT(ended, mateKilled);
  const RoundFrame& atEnd = first.frames[ended];
  EXPECT_EQ(atEnd.teamPoints[0], atEnd.teamPoints[1]);
  EXPECT_EQ(atEnd.kills[0] + atEnd.kills[2], 1);
  EXPECT_EQ(atEnd.kills[1] + atEnd.kills[3], 0);
  EXPECT_FALSE(atEnd.tieBreak) << "the tie-break decided the round";
  EXPECT_EQ(first.enderTeam, 1);
  // The level's text shown to every player, in the language the program starts in.
  EXPECT_EQ(first.result, "Les Alli\u00e9s gagnent la manche");
  ASSERT_FALSE(first.announced.empty());
  EXPECT_EQ(first.announced.back(), 0x074A79C8u);  // "the Allies win", after the scores and the clock
  EXPECT_GT(FirstFrame(first, [](const RoundFrame& f) { return f.levelCompleted; }), ended);
  EXPECT_EQ(first.winningTeamField, 1);

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (size_t frame = 0; frame < first.frames.size(); ++frame) {
    EXPECT_TRUE(second.frames[frame] == first.frames[frame]) << frame;
  }
  EXPECT_EQ(second.winningTeamField, first.winningTeamField);
  EXPECT_EQ(second.result, first.result);
  EXPECT_EQ(second.announced, first.announced);
}

}  // namespace tie_break_round
