// A round of the demo level's capture the flag (map variation 8) in a two-player split
// screen with a limit of one capture, played with input files: player 0 (the Allies)
// walks from his base to the Axis flag, takes it and walks back into his base, where
// his own flag rests: the capture scores for him, the round end starts with the Allies
// as winners, and five seconds later the round is recorded completed. Played twice
// alike.

#include <gtest/gtest.h>

#include <vector>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "platform/wpad/InputFile.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveCTF.h"
#include "tests/app/SplitScreenRound.h"

namespace capture_the_flag_round {

constexpr int kPlayers = 2;
constexpr int kFrames = 700;
constexpr uint8_t kCaptureTheFlagVariation = 8;

struct RoundFrame {
  bool carries = false;
  int32_t alliedCaptures = 0;
  bool roundEnded = false;
  bool levelCompleted = false;
  float x = 0.0f;
  float y = 0.0f;
};

struct Round {
  std::vector<RoundFrame> frames;
  int32_t objectiveType = 0;
  bool modeMade = false;
  bool basesFound = false;
  bool flagsPlaced = false;
  int winningTeamField = 0;
  std::vector<uint32_t> announced;
};

Round PlayRound() {
  Round run;
  kestrel::test::SplitScreenRound round(
      {kCaptureTheFlagVariation,
       {KESTREL_SOURCE_DIR "/tests/app/ctf_player0_input.txt", kestrel::test::kStillInput},
       {1},
       0.0f});
  SCoreGameSettings& core = round.Core();
  auto* mode = dynamic_cast<ObjectiveCTF*>(ObjectiveBaseClass::GetCurrentMode());
  run.modeMade = mode != nullptr && ObjectiveFlagManager::Instance() == mode;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int frame = 0; frame < kFrames; ++frame) {
    round.PlayFrame();
    if (frame == 0 && mode != nullptr) {
      run.basesFound = mode->HasBase(1) && mode->HasBase(2);
      run.flagsPlaced = mode->GetFlagOnGround(1) != nullptr && mode->GetFlagOnGround(2) != nullptr;
    }
    RoundFrame seen{false, mode != nullptr ? mode->GetCaptures(1) : 0, MultiPlayerLevelEnder::IsAddedToSceneGraph(),
                    g_GameSettings.IsLevelCompleted(), 0.0f, 0.0f};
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

TEST(CaptureTheFlagRound, TheAlliesCaptureTheAxisFlagAndWinTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.modeMade) << "the variation's capture-the-flag object, the current flag mode";
  EXPECT_EQ(first.objectiveType, ObjectiveCTF::kObjectiveType);
  EXPECT_TRUE(first.basesFound);
  EXPECT_TRUE(first.flagsPlaced);

  int taken = -1, captured = -1, ended = -1, completed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    const RoundFrame& seen = first.frames[frame];
    if (taken < 0 && seen.carries) taken = frame;
    if (captured < 0 && seen.alliedCaptures >= 1) captured = frame;
    if (ended < 0 && seen.roundEnded) ended = frame;
    if (completed < 0 && seen.levelCompleted) completed = frame;
  }
  ASSERT_GT(taken, 20);
  ASSERT_GT(captured, taken);
  EXPECT_FALSE(first.frames[captured].carries) << "the capture takes the flag from him";
  EXPECT_EQ(ended, captured);
  ASSERT_GT(completed, ended);
  EXPECT_EQ(first.winningTeamField, 1);
  // The Axis hear their flag taken; everybody hears the Allies win.
  ASSERT_FALSE(first.announced.empty());
  EXPECT_EQ(first.announced.front(), MultiPlayerNarrator::TeamAlias(ObjectiveCTF::kAnnounceFlagTaken, 2));
  EXPECT_EQ(first.announced.back(), 0x074A79C8u);

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].carries, first.frames[frame].carries) << frame;
    EXPECT_EQ(second.frames[frame].alliedCaptures, first.frames[frame].alliedCaptures) << frame;
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
    EXPECT_EQ(second.frames[frame].x, first.frames[frame].x) << frame;
    EXPECT_EQ(second.frames[frame].y, first.frames[frame].y) << frame;
  }
  EXPECT_EQ(second.announced, first.announced);
}

}  // namespace capture_the_flag_round
