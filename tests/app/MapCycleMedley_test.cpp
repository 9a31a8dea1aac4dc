// A two-player split-screen match started with the map rotation on, as the options turn
// it on (rotation in use, medley flow, rotation file 3): a cold start loads the demo
// disc's medley of level 2_1 (team deathmatch, capture the flag, king of the hill), the
// first entry's round is played with the match's input files to the score limit of 1,
// and ending the level starts the rotation's second entry, its capture the flag. Played
// twice alike.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MathRandom.h"
#include "core/Services.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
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
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "script/objectives/ObjectiveCTF.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "ui/CMPUIHandler.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"

namespace map_cycle_medley {

namespace wpad = kestrel::wpad;
using GameSettings::MapCycle;

constexpr int kPlayers = 2;
constexpr int kFrames = 420;
constexpr uint8_t kMedleyFileType = 3;  // data/shared/mcmedss.xml

struct RoundFrame {
  bool roundEnded = false;
  bool levelCompleted = false;
  int32_t alliedScore = 0;
  bool operator==(const RoundFrame&) const = default;
};

struct Match {
  std::vector<RoundFrame> frames;
  uint8_t levelCount = 0;
  uint8_t firstEntry = 255;
  int32_t firstVariation = -1;
  int32_t firstObjectiveType = 0;
  int winningTeam = 0;
  uint8_t secondEntry = 255;
  int32_t secondVariation = -1;
  int32_t secondObjectiveType = 0;
  bool secondModeIsCaptureTheFlag = false;
  int32_t secondScoreLimit = 0;
};

Match PlayMatch() {
  Match run;
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  // A round's end opens the front end's statistics screen.
  const int32_t savedUiState = CUIManager::GetGameState();
  const bool savedFinalStatsOnly = CMPUIHandler::m_bShowFinalStatsOnly;
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();
  QorLoaderRvl& loader = *QorLoaderRvl::InstanceRvl();
  const bool savedValid = loader.IsGameDataValid();
  GameSettings::MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  const MapCycle savedCycle = cycle != nullptr ? *cycle : MapCycle();
  // The options: the rotation on, played as a medley from rotation file 3; a cold start.
  core.mpSessionFlags |= SCoreGameSettings::kMapCycleInUse;
  core.mpObjective = MapCycle::kMedley;
  core.mpMapCycleFileType = kMedleyFileType;
  core.mpFragLimit = 1;
  loader.SetGameDataValid(false);

  kestrel::test::FramedInputFile remotes[kPlayers] = {
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/match_player0_input.txt"),
      kestrel::test::FramedInputFile(KESTREL_SOURCE_DIR "/tests/app/match_player1_input.txt")};
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  MultiPlayerNarrator::ClearAnnounced();
  Gameloop_BeginLevel();
  cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  run.levelCount = cycle->GetLevelCount();
  run.firstEntry = cycle->GetCurrentEntry();
  run.firstVariation = g_GameSettings.GetMapVariation();
  run.firstObjectiveType = g_GameSettings.GetMPLevelObjectiveType();
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, &remotes[port]);
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kFrames; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote.frame;
    run.frames.push_back({MultiPlayerLevelEnder::IsAddedToSceneGraph(), g_GameSettings.IsLevelCompleted(),
                          core.mpTeamRoundPoints[0]});
  }
  run.winningTeam = core.GetWinningTeam();
  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);

  // The round is over: the level is left (as the results' close leaves it) and the game
  // loop starts the rotation's next level.
  g_GameSettings.SetLevelCompleted(false);
  Game::s_Game.gameFlow.changeRequested = 1;
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  MultiPlayerLevelEnder::InitClass();
  Gameloop_BeginLevel();
  run.secondEntry = cycle->GetCurrentEntry();
  run.secondVariation = g_GameSettings.GetMapVariation();
  run.secondObjectiveType = g_GameSettings.GetMPLevelObjectiveType();
  run.secondModeIsCaptureTheFlag = dynamic_cast<ObjectiveCTF*>(ObjectiveBaseClass::GetCurrentMode()) != nullptr;
  run.secondScoreLimit = g_GameSettings.GetMPPointLimit();

  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
  g_GameSettings.SetLevelCompleted(false);
  kestrel::test::EndLevelByChangeRequest();
  MultiPlayerLevelEnder::InitClass();
  MultiPlayerNarrator::ClearAnnounced();
  g_GameSettings.SetMPLevelObjectiveType(savedType);
  *cycle = savedCycle;
  loader.SetGameDataValid(savedValid);
  CUIManager::SetGameState(savedUiState);
  CMPUIHandler::m_bShowFinalStatsOnly = savedFinalStatsOnly;
  std::memcpy(static_cast<void*>(&core), &saved, sizeof core);
  kestrel::host::SetHostOptions(before);
  return run;
}

TEST(MapCycleMedley, TheFirstEntrysRoundEndsAndTheSecondEntryStartsTwiceAlike) {
  // Loading the rotation installs its reader on the XML hooks; the tests after this one
  // start from a program that has never loaded one.
  struct RestoreReader {
    Xml::RootHandler saved = kestrel::core::g_services.xmlMapCycleHandler;
    ~RestoreReader() { kestrel::core::g_services.xmlMapCycleHandler = saved; }
  } restoreReader;
  kestrel::test::StartProgramOnDemoDisc();
  const Match first = PlayMatch();
  EXPECT_EQ(first.levelCount, 3) << "the disc's medley file";
  EXPECT_EQ(first.firstEntry, 0);
  EXPECT_EQ(first.firstVariation, 2);
  EXPECT_EQ(first.firstObjectiveType, CGameSettings::kObjectiveTeamPoints);
  ASSERT_EQ(first.frames.size(), static_cast<size_t>(kFrames));
  int ended = -1, completed = -1;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (ended < 0 && first.frames[frame].roundEnded) ended = frame;
    if (completed < 0 && first.frames[frame].levelCompleted) completed = frame;
  }
  ASSERT_GT(ended, 30);
  ASSERT_GT(completed, ended);
  EXPECT_EQ(first.winningTeam, 1);
  EXPECT_EQ(first.secondEntry, 1);
  EXPECT_EQ(first.secondVariation, 8);
  EXPECT_EQ(first.secondObjectiveType, ObjectiveCTF::kObjectiveType);
  EXPECT_TRUE(first.secondModeIsCaptureTheFlag);
  EXPECT_EQ(first.secondScoreLimit, 10) << "a medley's capture the flag is played to 10";

  const Match second = PlayMatch();
  EXPECT_EQ(second.frames, first.frames);
  EXPECT_EQ(second.secondEntry, first.secondEntry);
  EXPECT_EQ(second.secondObjectiveType, first.secondObjectiveType);
}

}  // namespace map_cycle_medley
