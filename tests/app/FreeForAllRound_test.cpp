// Rounds of the demo level's deathmatch (map variation 1), every player for himself,
// in a three-player split screen: each player begins at one of the deathmatch's own
// starts, player 0 turns to player 1 and shoots him (the third player stands still).
// Played to a score limit of 1, player 0's kill wins the round for him; played on the
// clock with no score limit, the clock runs out before anyone scores, the tie-break
// finds no one ahead and the round ends tied. Each round is played twice alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MPUtilities.h"
#include "script/match/ObjectiveBaseClass.h"
#include "tests/app/SplitScreenRound.h"

namespace free_for_all_round {

constexpr int kPlayers = 3;
constexpr int kFrames = 420;
constexpr uint8_t kDeathmatchVariation = 1;
// A player at his start stands this near it.
constexpr float kAtStart = 0.5f;

struct RoundFrame {
  bool roundEnded = false;
  bool levelCompleted = false;
  int32_t points[kPlayers] = {};
  bool operator==(const RoundFrame&) const = default;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  bool teamGame = true;
  int winnerIndex = -1;  // the winning player's index; -1 for none
  bool drawn = false;
  std::string result;
  // After the first frame, each player: the start he was given is the variation's,
  // and he stands at it.
  bool startInVariation[kPlayers] = {};
  bool atStart[kPlayers] = {};
};

// One round: a score limit (0 for none) and, when above 0, the ticks on the clock.
Round PlayRound(int32_t scoreLimit, float clockTicks) {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kDeathmatchVariation,
       {kestrel::test::kMatchPlayer0Input, kestrel::test::kMatchPlayer1Input, kestrel::test::kStillInput},
       {scoreLimit},
       clockTicks});
  SCoreGameSettings& core = round.Core();
  // The split-screen option starts a team game; the variation's deathmatch makes it
  // every player for himself.
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  run.teamGame = g_GameSettings.IsMultiplayerTeamGame();
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame == kestrel::test::kTurnToFaceFrame) kestrel::test::TurnToFace(0, 1);
    round.PlayFrame();
    RoundFrame seen{MultiPlayerLevelEnder::IsAddedToSceneGraph(), g_GameSettings.IsLevelCompleted(), {}};
    for (int i = 0; i < kPlayers; ++i) seen.points[i] = core.mpRoundStats[i].points;
    run.frames.push_back(seen);
    if (frame > 0) continue;
    for (int i = 0; i < kPlayers; ++i) {
      using kestrel::test::SplitScreenRound;
      run.startInVariation[i] = MPUtilities::IsObjectInMapVariation(SplitScreenRound::GivenStart(i), kDeathmatchVariation);
      const float distance = SplitScreenRound::DistanceFromGivenStart(i);
      run.atStart[i] = distance >= 0.0f && distance < kAtStart;
    }
  }
  if (const MultiPlayerLevelEnder* ender = MultiPlayerLevelEnder::GetInstance()) {
    if (const IAvatarContext* winner = ender->GetWinningAvatar()) run.winnerIndex = winner->GetPlayerIndex();
    run.result = ender->GetResultText();
  }
  run.drawn = g_GameSettings.IsMPRoundDrawn();

  return run;
}

int FirstFrame(const Round& run, bool RoundFrame::*field) {
  for (size_t frame = 0; frame < run.frames.size(); ++frame) {
    if (run.frames[frame].*field) return static_cast<int>(frame);
  }
  return -1;
}

void ExpectAlike(const Round& first, const Round& second) {
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (size_t frame = 0; frame < first.frames.size(); ++frame) {
    EXPECT_TRUE(second.frames[frame] == first.frames[frame]) << frame;
  }
  EXPECT_EQ(second.winnerIndex, first.winnerIndex);
  EXPECT_EQ(second.result, first.result);
}

TEST(FreeForAllRound, ThreePlayersTheFirstKillWinsAtTheLimitAndTheClockEndsAScorelessTieTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();

  const Round byScore = PlayRound(1, 0.0f);
  ASSERT_EQ(byScore.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_EQ(byScore.objectiveType, CGameSettings::kObjectiveIndividualPoints);
  EXPECT_FALSE(byScore.teamGame);
  for (int i = 0; i < kPlayers; ++i) {
    EXPECT_TRUE(byScore.startInVariation[i]) << "player " << i;
    EXPECT_TRUE(byScore.atStart[i]) << "player " << i;
  }
  int scored = -1;
  for (int frame = 0; frame < kFrames && scored < 0; ++frame) {
    if (byScore.frames[frame].points[0] >= 1) scored = frame;
  }
  ASSERT_GT(scored, 30);
  const int ended = FirstFrame(byScore, &RoundFrame::roundEnded);
  EXPECT_GE(ended, scored);
  EXPECT_LE(ended, scored + 1);
  EXPECT_GT(FirstFrame(byScore, &RoundFrame::levelCompleted), ended);
  EXPECT_EQ(byScore.winnerIndex, 0);
  EXPECT_FALSE(byScore.drawn);
  EXPECT_EQ(byScore.frames.back().points[1], 0);
  EXPECT_EQ(byScore.frames.back().points[2], 0);
  ExpectAlike(byScore, PlayRound(1, 0.0f));

  // Twenty ticks on the clock run out before the kill: nobody scored, nobody leads.
  const Round onTime = PlayRound(0, 20.0f);
  const int timedOut = FirstFrame(onTime, &RoundFrame::roundEnded);
  ASSERT_GE(timedOut, 0);
  EXPECT_LT(timedOut, scored);
  EXPECT_EQ(onTime.frames[timedOut].points[0], 0);
  EXPECT_EQ(onTime.winnerIndex, -1);
  EXPECT_TRUE(onTime.drawn) << "the tie-break found no one ahead";
  EXPECT_GT(FirstFrame(onTime, &RoundFrame::levelCompleted), timedOut);
  ExpectAlike(onTime, PlayRound(0, 20.0f));
}

}  // namespace free_for_all_round

namespace free_for_all_round {

// Four players stand still while the clock runs out on standings already made: the
// most points win, and among players tied on the most points the most kills; a player
// with more kills but fewer points is not in the tie-break. Each is played twice alike.
TEST(FreeForAllRound, FourPlayersTheClockGivesTheRoundToTheLeaderAmongTheTiedTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  struct Standing {
    int32_t points;
    int32_t kills;
  };
  const struct {
    const char* name;
    Standing standings[4];
    int winnerIndex;  // -1: a tie
  } cases[] = {
      {"10/3, 10/5, 12/1: the third", {{10, 3}, {10, 5}, {12, 1}, {0, 0}}, 2},
      {"5/10, 10/3, 10/5: the tied one with more kills", {{5, 10}, {10, 3}, {10, 5}, {0, 0}}, 2},
      {"10/5 twice: a tie", {{10, 5}, {0, 0}, {10, 5}, {4, 9}}, -1},
  };
  constexpr int kFourPlayerFrames = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> winners;
    std::vector<std::string> results;
    for (int run = 0; run < 2; ++run) {
      kestrel::test::SplitScreenRound round(
          {kDeathmatchVariation,
           {kestrel::test::kStillInput, kestrel::test::kStillInput, kestrel::test::kStillInput,
            kestrel::test::kStillInput},
           {0},
           20.0f});
      for (int i = 0; i < 4; ++i) {
        round.Core().mpRoundStats[i].points = c.standings[i].points;
        round.Core().mpRoundStats[i].kills = c.standings[i].kills;
      }
      int ended = -1;
      for (int frame = 0; frame < kFourPlayerFrames && ended < 0; ++frame) {
        round.PlayFrame();
        if (kestrel::test::SplitScreenRound::RoundEnded()) ended = frame;
      }
      ASSERT_GE(ended, 0) << "the clock ends the round";
      EXPECT_FALSE(g_GameSettings.IsMultiplayerTeamGame());
      EXPECT_EQ(g_GameSettings.IsMPRoundDrawn(), c.winnerIndex < 0);
      winners.push_back(kestrel::test::SplitScreenRound::WinnerIndex());
      results.push_back(kestrel::test::SplitScreenRound::ResultText());
    }
    EXPECT_EQ(winners[0], c.winnerIndex);
    EXPECT_EQ(winners[1], winners[0]);
    EXPECT_EQ(results[1], results[0]);
  }
}

}  // namespace free_for_all_round
