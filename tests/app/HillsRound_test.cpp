// A round of the demo level's hills mode (map variation 7, one hill) in a two-player
// split screen, played with input files: player 0 (the Allies) walks onto the hill and
// stays there alone; his side captures it after 1 second, owns every hill then, and
// holding them 2 seconds starts the round end with the Allies as winners; five seconds
// later the round is recorded completed. Played twice alike.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MathRandom.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"
#include "script/MultiPlayerLevelEnder.h"
#include "script/MultiPlayerNarrator.h"
#include "script/CObjectiveHillMgr.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CStaticScreen.h"

namespace hills_round {

namespace wpad = kestrel::wpad;

constexpr int kPlayers = 2;
constexpr int kFrames = 700;
constexpr uint8_t kHillsVariation = 7;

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

Round PlayRound() {
  Round run;
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  core.checkpoint.checkpointFlags =
      static_cast<uint8_t>((core.checkpoint.checkpointFlags & 0x0F) | kHillsVariation << 4);
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();

  kestrel::test::FramedInputFile remotes[kPlayers] = {
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/koth_player0_input.txt"),
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/still_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  MultiPlayerNarrator::ClearAnnounced();
  Gameloop_BeginLevel();
  CObjectiveHillMgr* mode = CObjectiveHillMgr::GetInstance();
  run.modeMade = mode != nullptr && ObjectiveBaseClass::GetCurrentMode() == mode && mode->GetHillCount() == 1;
  run.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote.frame;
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

  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  g_GameSettings.SetLevelCompleted(false);
  kestrel::test::EndLevelByChangeRequest();
  MultiPlayerLevelEnder::InitClass();
  MultiPlayerNarrator::ClearAnnounced();
  g_GameSettings.SetMPLevelObjectiveType(savedType);
  std::memcpy(static_cast<void*>(&core), &saved, sizeof core);
  kestrel::host::SetHostOptions(before);
  return run;
}

TEST(HillsRound, TheAlliesCaptureTheHillHoldItAndWinTheRoundTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const Round first = PlayRound();
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  EXPECT_TRUE(first.modeMade) << "the variation's hills mode with its one hill, the current mode";
  EXPECT_EQ(first.objectiveType, CObjectiveHillMgr::kObjectiveType);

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
  ASSERT_GE(ended, timer + 59);
  EXPECT_LE(ended, timer + 61);
  ASSERT_GT(completed, ended);
  EXPECT_EQ(first.winningTeamField, 1);
  ASSERT_FALSE(first.announced.empty());
  EXPECT_EQ(first.announced.front(), MultiPlayerNarrator::TeamAlias(CObjectiveHillMgr::kAnnounceAllHills, 1))
      << "the capture that takes every hill is announced as the sweep";

  const Round second = PlayRound();
  ASSERT_EQ(second.frames.size(), first.frames.size());
  for (int frame = 0; frame < kFrames; ++frame) {
    EXPECT_EQ(second.frames[frame].alliedOnHill, first.frames[frame].alliedOnHill) << frame;
    EXPECT_EQ(second.frames[frame].owner, first.frames[frame].owner) << frame;
    EXPECT_EQ(second.frames[frame].timerRunning, first.frames[frame].timerRunning) << frame;
    EXPECT_EQ(second.frames[frame].roundEnded, first.frames[frame].roundEnded) << frame;
    EXPECT_EQ(second.frames[frame].levelCompleted, first.frames[frame].levelCompleted) << frame;
    EXPECT_EQ(second.frames[frame].x, first.frames[frame].x) << frame;
    EXPECT_EQ(second.frames[frame].y, first.frames[frame].y) << frame;
  }
  EXPECT_EQ(second.announced, first.announced);
}

}  // namespace hills_round
