// A round of the demo level's hills mode (map variation 9, one hill) in a two-player
// split screen, played with input files: player 0 (the Allies) walks onto the hill and
// stays there alone; his side captures it after 1 second, owns every hill then, and
// holding them 2 seconds starts the round end with the Allies as winners; five seconds
// later the round is recorded completed. Played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/objectives/CObjectiveHillMgr.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/SplitScreenRound.h"

namespace hills_round {

constexpr int kPlayers = 2;
// At two ticks a frame and 59.94 ticks a second this is about 23 seconds of play. It has to cover
// the walk to the hill, about 30 frames to capture, about 60 to hold, and the wait until the round
// is recorded completed.
constexpr int kFrames = 700;
constexpr uint8_t kHillsVariation = 9;

// What one frame left behind, sampled after it was played. The defaults mean "nothing happened
// yet", so a mode, hill or player that cannot be found reads as no progress and fails the checks
// later instead of crashing the run.
struct RoundFrame {
  int32_t alliedOnHill = 0;
  ETeam owner = ETEAM_NONE;
  bool timerRunning = false;
  bool roundEnded = false;
  bool levelCompleted = false;
  float x = 0.0f;
  float y = 0.0f;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  bool modeMade = false;
  int winningTeamField = 0;
  std::vector<uint32_t> announced;
};

// Plays one whole round from a fresh set-up and returns copies of what was seen, so two results
// can be compared after both rounds are gone. `round` lives until the return, so the winner and
// the announcements are read while it still stands.
Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kHillsVariation,
       {KESTREL_SOURCE_DIR "/tests/app/koth_player0_input.txt", kestrel::test::kStillInput},
       {},
       0.0f});
  SCoreGameSettings& core = round.Core();
  CObjectiveHillMgr* mode = CObjectiveHillMgr::GetInstance();
  // Taken before the first frame is played. The null test comes first, so the hill count is not
  // asked of a missing mode.
  run.modeMade = mode != nullptr && ObjectiveBaseClass::GetCurrentMode() == mode && mode->GetHillCount() == 1;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen;
    if (const CObjectiveHill* hill = mode != nullptr ? mode->GetHill(0) : nullptr) {
      seen.alliedOnHill = hill->GetAlliedCount();
      seen.owner = hill->GetOwner();
    }
    seen.timerRunning = mode != nullptr && mode->IsTimerRunning();
    seen.roundEnded = MultiPlayerLevelEnder::IsAddedToSceneGraph();
    seen.levelCompleted = g_GameSettings.IsLevelCompleted();
    if (IAvatarContext* player0 = PlayerContextOf(CScene::g_scene.GetAvatar(0))) {
      seen.x = player0->GetAvatarNode()->GetPosition().x;
      seen.y = player0->GetAvatarNode()->GetPosition().y;
    }
    run.frames.push_back(seen);
  }
  run.winningTeamField = core.GetWinningTeam();
  run.announced = MultiPlayerNarrator::GetAnnouncedAliases();

  return run;
}

TEST(HillsRound, TheAlliesCaptureTheHillHoldItAndWinTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.modeMade) << "the variation's hills mode with its one hill, the current mode";
  EXPECT_EQ(first.objectiveType, CObjectiveHillMgr::kObjectiveType);

  // Each holds the first frame its event was seen, or -1 if it never was. The `< 0` guards keep a
  // later frame from overwriting it.
  int onHill = -1, captured = -1, timer = -1, ended = -1, completed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (onHill < 0 && seen.alliedOnHill > 0) onHill = frame;
    if (captured < 0 && seen.owner == ETEAM_1) captured = frame;
    if (timer < 0 && seen.timerRunning) timer = frame;
    if (ended < 0 && seen.roundEnded) ended = frame;
    if (completed < 0 && seen.levelCompleted) completed = frame;
  }
  ASSERT_GT(onHill, 20) << "he walks there first";
  // Captured after 1 s (59.94 ticks) at two ticks a frame; all hills held 2 s more.
  ASSERT_GE(captured, onHill + 29);
  EXPECT_LE(captured, onHill + 31);
  EXPECT_EQ(timer, captured) << "the one hill is every hill";
  // Two seconds are 119.88 ticks, or 59.94 frames: 60, again give or take one.
  ASSERT_GE(ended, timer + 59);
  EXPECT_LE(ended, timer + 61);
  ASSERT_GT(completed, ended);
  EXPECT_EQ(first.winningTeamField, 1);
  // Stops the test on an empty list, as front() below needs an element.
  ASSERT_FALSE(first.announced.empty());
  EXPECT_EQ(first.announced.front(), MultiPlayerNarrator::TeamAlias(CObjectiveHillMgr::kAnnounceAllHills, 1))
      << "the capture that takes every hill is announced as the sweep";

  const Round second = PlayRound();
  // The loop below indexes both runs by the same frame, so the lengths must match first.
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].alliedOnHill, first.frames[frame].alliedOnHill) << frame;
    EXPECT_EQ(second.frames[frame].owner, first.frames[frame].owner) << frame;
    EXPECT_EQ(second.frames[frame].timerRunning, first.frames[frame].timerRunning) << frame;
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
    // Positions are compared exactly, without a tolerance: the smallest drift between the runs
    // counts as a difference.
    EXPECT_EQ(second.frames[frame].x, first.frames[frame].x) << frame;
    EXPECT_EQ(second.frames[frame].y, first.frames[frame].y) << frame;
  }
  EXPECT_EQ(second.announced, first.announced);
}

}  // namespace hills_round
