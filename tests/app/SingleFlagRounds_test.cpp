// Rounds of the demo level's single-flag modes and its scavenger hunt in a two-player
// split screen, played with input files: player 0 (the Allies) takes the neutral flag
// (or the item) and plays the mode to its objective; the round end starts with the Allies as winners and five seconds
// later the round is recorded completed. Each is played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/objectives/CObjectiveArtilleryFlag.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveCatchMe.h"
#include "script/match/ObjectiveFlagManager.h"
#include "script/objectives/ObjectiveScavengerHunt.h"
#include "script/objectives/ObjectiveStolenFlag.h"
#include "tests/app/SplitScreenRound.h"

namespace single_flag_rounds {

constexpr int kPlayers = 2;
// Player 0's input in every round; player 1 stands still.
constexpr const char* kPlayer0Input = KESTREL_SOURCE_DIR "/tests/app/singleflag_player0_input.txt";

struct Case {
  const char* name;
  uint8_t variation;
  int32_t objectiveType;
  int32_t scoreLimit;  // 0: the mode wins by holding, not by points
  int frames;
};

// Stolen flag to one delivery, catch me to two points, artillery flag to one hold, the
// scavenger hunt to one item brought home.
const Case kCases[] = {
    {"stolen flag", 6, ObjectiveStolenFlag::kObjectiveType, 1, 700},
    {"catch me", 7, ObjectiveCatchMe::kObjectiveType, 2, 700},
    {"artillery flag", 5, CObjectiveArtilleryFlag::kObjectiveType, 0, 700},
    {"scavenger hunt", 13, ObjectiveScavengerHunt::kObjectiveType, 1, 700},
};

struct RoundFrame {
  bool carries = false;
  int32_t alliedPoints = 0;
  bool roundEnded = false;
  bool levelCompleted = false;
  float x = 0.0f;
  float y = 0.0f;

  bool operator==(const RoundFrame&) const = default;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  bool flagMode = false;
  int winningTeamField = 0;
  std::vector<uint32_t> announced;
};

Round PlayRound(const Case& round) {
  Round run;
  kestrel::test::SplitScreenRound match(
      {round.variation, {kPlayer0Input, kestrel::test::kStillInput}, {round.scoreLimit}, 0.0f});
  SCoreGameSettings& core = match.Core();
  ObjectiveBaseClass* mode = ObjectiveBaseClass::GetCurrentMode();
  run.flagMode = mode != nullptr && dynamic_cast<ObjectiveFlagManager*>(mode) == ObjectiveFlagManager::Instance() &&
                 ObjectiveFlagManager::Instance() != nullptr;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int frame = 0; frame < round.frames; ++frame) {
    match.PlayFrame();
    RoundFrame seen;
    seen.alliedPoints = core.mpTeamRoundPoints[0];
    seen.roundEnded = MultiPlayerLevelEnder::IsAddedToSceneGraph();
    seen.levelCompleted = g_GameSettings.IsLevelCompleted();
    if (IAvatarContext* player0 = PlayerContextOf(CScene::g_scene.GetAvatar(0))) {
      seen.carries = player0->CTFHasFlag();
      seen.x = player0->GetAvatarNode()->GetPosition().x;
      seen.y = player0->GetAvatarNode()->GetPosition().y;
    }
    run.frames.push_back(seen);
  }
  run.winningTeamField = core.GetWinningTeam();
  run.announced = MultiPlayerNarrator::GetAnnouncedAliases();

  return run;
}

TEST(SingleFlagRounds, TheAlliesTakeTheFlagAndWinByTheModesObjectiveTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  for (const Case& round : kCases) {
    SCOPED_TRACE(round.name);
    const Round first = PlayRound(round);
    ASSERT_EQ(first.frames.size(), static_cast<size_t>(round.frames));
    EXPECT_TRUE(first.flagMode) << "the variation's mode object, the current flag mode";
    EXPECT_EQ(first.objectiveType, round.objectiveType);

    int taken = -1, scored = -1, ended = -1, completed = -1;
    for (int frame = 0; frame < round.frames; ++frame) {
      const RoundFrame& seen = first.frames[frame];
      if (taken < 0 && seen.carries) taken = frame;
      if (scored < 0 && round.scoreLimit > 0 && seen.alliedPoints >= round.scoreLimit) scored = frame;
      if (ended < 0 && seen.roundEnded) ended = frame;
      if (completed < 0 && seen.levelCompleted) completed = frame;
    }
    ASSERT_GT(taken, 20);
    ASSERT_GT(ended, taken);
    if (round.scoreLimit > 0) {
      EXPECT_EQ(ended, scored) << "the score reaching the limit ends the round";
    }
    ASSERT_GT(completed, ended);
    EXPECT_EQ(first.winningTeamField, 1);
    ASSERT_FALSE(first.announced.empty());
    EXPECT_EQ(first.announced.back(), 0x074A79C8u) << "everybody hears the Allies win";

    const Round second = PlayRound(round);
    ASSERT_EQ(second.frames.size(), first.frames.size());
    for (int frame = 0; frame < round.frames; ++frame) {
      EXPECT_EQ(second.frames[frame], first.frames[frame]) << frame;
    }
    EXPECT_EQ(second.announced, first.announced);
  }
}

}  // namespace single_flag_rounds
