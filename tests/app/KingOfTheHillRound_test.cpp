// A round of the demo level's king of the hill (map variation 10) in a two-player split
// screen with a limit of two points, played with input files: player 0 (the Allies)
// walks onto the hill and stays there alone; every 2 seconds held scores a point for
// his side, the second point starts the round end with the Allies as winners, and
// five seconds later the round is recorded completed. Played twice alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/objectives/CObjectiveKOTH.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/SplitScreenRound.h"

namespace king_of_the_hill_round {

constexpr int kPlayers = 2;
// At two ticks a frame, 119.88 ticks for 2 s makes about 30 frames a second, so 700 frames are
// some 23 s: room for the walk, two holds of about 60 frames each and the five seconds before
// completion.
constexpr int kFrames = 700;
constexpr uint8_t kKingOfTheHillVariation = 10;
constexpr int32_t kPointLimit = 2;

// What one frame left behind, sampled after it was played. The position is kept so that two plays
// that part on the way to the hill differ even before a score does.
struct RoundFrame {
  bool onHill = false;
  int32_t holdingSide = CObjectiveKOTH::kNoSide;
  int32_t alliedPoints = 0;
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

// Plays one whole round and returns plain values. The winner and the announcements are read after
// the last frame but before `round` goes out of scope.
Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kKingOfTheHillVariation,
       {KESTREL_SOURCE_DIR "/tests/app/koth_player0_input.txt", kestrel::test::kStillInput},
       {kPointLimit},
       0.0f});
  SCoreGameSettings& core = round.Core();
  // The cast gives null when the current mode is of another type. That is recorded in modeMade
  // instead of asserted, since gtest's ASSERT macros cannot be used in a function that returns a
  // value.
  auto* mode = dynamic_cast<CObjectiveKOTH*>(ObjectiveBaseClass::GetCurrentMode());
  run.modeMade = mode != nullptr;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    RoundFrame seen;
    seen.holdingSide = mode != nullptr ? mode->GetHoldingSide() : CObjectiveKOTH::kNoSide;
    // Sides count from 0 here and in holdingSide, while the winning team field counts from 1: the
    // Allies are 0 here and 1 there.
    seen.alliedPoints = core.mpTeamRoundPoints[0];
    seen.roundEnded = MultiPlayerLevelEnder::IsAddedToSceneGraph();
    seen.levelCompleted = g_GameSettings.IsLevelCompleted();
    // Without a player context the frame keeps its defaults: off the hill, at 0, 0.
    if (IAvatarContext* player0 = PlayerContextOf(CScene::g_scene.GetAvatar(0))) {
      seen.onHill = player0->KOTHOnHill();
      seen.x = player0->GetAvatarNode()->GetPosition().x;
      seen.y = player0->GetAvatarNode()->GetPosition().y;
    }
    run.frames.push_back(seen);
  }
  run.winningTeamField = core.GetWinningTeam();
  run.announced = MultiPlayerNarrator::GetAnnouncedAliases();

  return run;
}

TEST(KingOfTheHillRound, TheAlliesHoldTheHillAndWinTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.modeMade) << "the variation's king-of-the-hill object, the current mode";
  EXPECT_EQ(first.objectiveType, CObjectiveKOTH::kObjectiveType);

  // Each holds the first frame its condition was seen in; the check for a negative value keeps
  // later frames from overwriting it. An event that never comes stays at -1 and fails the
  // comparisons below.
  int onHill = -1, held = -1, firstPoint = -1, secondPoint = -1, ended = -1, completed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (onHill < 0 && seen.onHill) onHill = frame;
    if (held < 0 && seen.holdingSide == 0) held = frame;
    if (firstPoint < 0 && seen.alliedPoints >= 1) firstPoint = frame;
    if (secondPoint < 0 && seen.alliedPoints >= 2) secondPoint = frame;
    if (ended < 0 && seen.roundEnded) ended = frame;
    if (completed < 0 && seen.levelCompleted) completed = frame;
  }
  ASSERT_GT(onHill, 20) << "he walks there first";
  EXPECT_EQ(held, onHill) << "alone on the hill, his side holds it";
  // A point for each hold of more than 2 s (119.88 ticks) at two ticks a frame.
  ASSERT_GE(firstPoint, held + 59);
  // 119.88 / 2 = 59.94, so the point is due about 60 frames on, with one frame of slack either
  // way: held from frame 100, it must come in frames 159 to 161.
  EXPECT_LE(firstPoint, held + 61);
  ASSERT_GE(secondPoint, firstPoint + 59);
  EXPECT_LE(secondPoint, firstPoint + 61);
  EXPECT_EQ(ended, secondPoint) << "the second point makes the limit";
  ASSERT_GT(completed, ended);
  EXPECT_EQ(first.winningTeamField, 1);
  ASSERT_FALSE(first.announced.empty());
  EXPECT_EQ(first.announced.front(), MultiPlayerNarrator::TeamAlias(CObjectiveKOTH::kAnnounceTeamHolds, 1));

  // The program is not started again, so state the first round left behind would show up as a
  // difference here.
  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].onHill, first.frames[frame].onHill) << frame;
    EXPECT_EQ(second.frames[frame].holdingSide, first.frames[frame].holdingSide) << frame;
    EXPECT_EQ(second.frames[frame].alliedPoints, first.frames[frame].alliedPoints) << frame;
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
    // Floats are compared exactly, as the same input must give the same path; the first frame
    // number printed tells where the plays part.
    EXPECT_EQ(second.frames[frame].x, first.frames[frame].x) << frame;
    EXPECT_EQ(second.frames[frame].y, first.frames[frame].y) << frame;
  }
  EXPECT_EQ(second.announced, first.announced);
}

}  // namespace king_of_the_hill_round
