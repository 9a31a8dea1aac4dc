// A two-player split-screen match played over the demo disc's tug-of-war rotation, as
// `kestrel --players 2 --rotation 0` starts it: a cold start loads the rotation file,
// each round is played in its entry's map variation with the match's input files
// until its level is completed, and the level loop then finishes the level by itself
// and loads the level and variation the rotation names next. Team deathmatch won by the Allies leads to deathmatch,
// which leads to king of the hill, whose round the clock ends; the rotation is then
// finished. Played twice alike. A rotation file the disc lacks is refused by name and
// the match plays its start level alone. A console restart between two rounds loses
// everything but the persistent block, and the restarted game goes on with the
// rotation's next level.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "core/Services.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "game/flow/MultiplayerClock.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSRestart.h"
#include "platform/wpad/HostInput.h"
#include "platform/wpad/InputFile.h"
#include "script/objectives/CObjectiveKOTH.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/SplitScreenRound.h"
#include "tests/support/PrintChannelOn.h"
#include "ui/CMPUIHandler.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"

namespace map_rotation {

namespace wpad = kestrel::wpad;
using GameSettings::MapCycle;

constexpr int kPlayers = 2;
constexpr int kTugOfWarFile = 0;    // data/shared/mctowrus.xml
constexpr int kMissingFile = 5;     // a single round's file, not on the demo disc
constexpr int kMostFrames = 700;    // a round and the five seconds after it, with room to spare

// What the rotation made of one round, and how the round went.
struct Round {
  uint8_t entry = 255;
  int32_t variation = -1;
  int32_t objectiveType = 0;
  int32_t scoreLimit = 0;
  int roundEnded = -1;      // the first frame the round end ran; -1 never
  int levelCompleted = -1;  // the first frame the level was completed; -1 never
  int winningTeam = 0;
  bool drawn = false;
  bool operator==(const Round&) const = default;
};

struct Match {
  uint8_t levelCount = 0;
  std::vector<Round> rounds;
  bool finished = false;
  uint8_t levelsPlayed = 0;
};

// The rounds in the order the rotation plays them: above 0, the ticks on the clock
// when the round starts. Player 0 is turned to face player 1 before he raises the
// rifle: the starts drawn for them put them anywhere among their side's.
struct RoundPlan {
  float clockTicks;
};
constexpr RoundPlan kPlan[] = {{0.0f}, {0.0f}, {20.0f}};

// What the game loop set up for the round it has begun.
Round BegunRound(const MapCycle& cycle) {
  Round round;
  round.entry = cycle.GetCurrentEntry();
  round.variation = g_GameSettings.GetMapVariation();
  round.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  round.scoreLimit = g_GameSettings.GetMPPointLimit();
  return round;
}

// Plays the round the game loop has begun until its level is completed.
Round PlayRound(const RoundPlan& plan, const MapCycle& cycle) {
  Round round = BegunRound(cycle);
  if (plan.clockTicks > 0.0f) g_mpTimeLimit = plan.clockTicks;
  std::vector<std::unique_ptr<kestrel::test::FramedInputFile>> remotes;
  remotes.push_back(std::make_unique<kestrel::test::FramedInputFile>(kestrel::test::kMatchPlayer0Input));
  remotes.push_back(std::make_unique<kestrel::test::FramedInputFile>(kestrel::test::kMatchPlayer1Input));
  wpad::InputSource* channelSources[kPlayers] = {wpad::GetChannelSource(0), wpad::GetChannelSource(1)};
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, remotes[port].get());
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kMostFrames && round.levelCompleted < 0; ++frame) {
    if (frame == kestrel::test::kTurnToFaceFrame) kestrel::test::TurnToFace(0, 1);
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote->frame;
    if (round.roundEnded < 0 && MultiPlayerLevelEnder::IsAddedToSceneGraph()) round.roundEnded = frame;
    if (g_GameSettings.IsLevelCompleted()) round.levelCompleted = frame;
  }
  Game::s_Game.gameFlow.inPlay = 0;
  for (int port = 0; port < kPlayers; ++port) wpad::SetChannelSource(port, channelSources[port]);
  g_mpTimeLimit = 0.0f;
  round.winningTeam = g_GameSettings.GetCoreSettings()->GetWinningTeam();
  round.drawn = g_GameSettings.IsMPRoundDrawn();
  return round;
}

// A console restart as the game's restart path makes it: the persistent block goes to
// the resume file, the program's memory is lost (the rotation object with it) and the
// next run loads the block from the file and trusts it.
void RestartConsole(MapCycle& cycle) {
  std::string resumeFile;
  static std::string* s_resumeFile = nullptr;
  s_resumeFile = &resumeFile;
  const OSRestartHooks previous =
      OSSetRestartHooks({.stopPlatform = [] {},
                         .execute = [](const std::vector<std::string>& arguments) { *s_resumeFile = arguments.back(); },
                         .exitProcess = [](int) {}});
  OSRestart(0);
  OSSetRestartHooks(previous);
  cycle = MapCycle();
  std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
  ASSERT_TRUE(OSLoadResumeFile(resumeFile.c_str())) << resumeFile;
  QorLoaderRvl::InstanceRvl()->SetGameDataValid(true);
}

// Starts the match as the options ask and plays at most `rounds` rounds of it (none:
// only the first round's set-up is kept); the level loop finishes each completed
// round's level and begins the next, the last level is ended as a requested change
// ends it; everything changed is given back.
// With `restartAfter` above 0, the console restarts after that many rounds. `plan` holds
// one entry a round.
Match PlayMatch(int rotationFile, int rounds, int restartAfter = 0, const RoundPlan* plan = kPlan) {
  Match run;
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions options = before;
  options.players = kPlayers;
  options.rotation = rotationFile;
  kestrel::host::SetHostOptions(options);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  // A round's end opens the front end's statistics screen.
  const int32_t savedUiState = CUIManager::GetGameState();
  const bool savedFinalStatsOnly = CMPUIHandler::m_bShowFinalStatsOnly;
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();
  QorLoaderRvl& loader = *QorLoaderRvl::InstanceRvl();
  const bool savedValid = loader.IsGameDataValid();
  MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  const MapCycle savedCycle = cycle != nullptr ? *cycle : MapCycle();
  // A cold start with no rotation of its own: the options' score limit of 1.
  if (cycle != nullptr) *cycle = MapCycle();
  core.mpFragLimit = 1;
  loader.SetGameDataValid(false);

  MathFunSRandom(kestrel::test::kLevelRunSeed);
  MultiPlayerNarrator::ClearAnnounced();
  Gameloop_BeginLevel();
  cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  run.levelCount = cycle->GetLevelCount();
  if (rounds == 0) run.rounds.push_back(BegunRound(*cycle));
  for (int played = 0; played < rounds; ++played) {
    run.rounds.push_back(PlayRound(plan[played], *cycle));
    if (played + 1 == rounds) {
      g_GameSettings.SetLevelCompleted(false);
      break;
    }
    // The level loop plays on until the completed round's end has faded out, then
    // finishes the level by itself and goes on to the rotation's next level; a round
    // that never ended would keep it playing, so the match stops there.
    if (run.rounds.back().levelCompleted < 0) {
      ADD_FAILURE() << "round " << played << " was not completed in " << kMostFrames << " frames";
      break;
    }
    Gameloop_PlayLevel();
    Gameloop_EndLevel();
    if (cycle->IsFinished()) break;
    if (played + 1 == restartAfter) RestartConsole(*cycle);
    Gameloop_BeginLevel();
  }
  if (!cycle->IsFinished()) kestrel::test::EndLevelByChangeRequest();
  run.finished = cycle->IsFinished();
  run.levelsPlayed = cycle->GetLevelsPlayed();

  resetSimulatedInput();
  resetPointerRecovery();
  resetDirectionDetection();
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

// Loading a rotation installs its reader on the XML hooks; the tests after these start
// from a program that has never loaded one.
struct RestoreReader {
  Xml::RootHandler saved = kestrel::core::g_services.xmlMapCycleHandler;
  ~RestoreReader() { kestrel::core::g_services.xmlMapCycleHandler = saved; }
};

TEST(MapRotation, ThreeRoundsOfATugOfWarEachInItsVariationTwiceAlike) {
  RestoreReader restoreReader;
  kestrel::test::StartProgramOnDemoDisc();
  const Match first = PlayMatch(kTugOfWarFile, 3);
  EXPECT_EQ(first.levelCount, 3) << "the disc's tug-of-war file";
  ASSERT_EQ(first.rounds.size(), 3u);
  struct Expected {
    uint8_t entry;
    int32_t variation;
    int32_t objectiveType;
    int winningTeam;
    bool drawn;
  };
  const Expected expected[] = {
      {0, 2, CGameSettings::kObjectiveTeamPoints, 1, false},                     // the Allies' kill wins
      {1, 1, CGameSettings::kObjectiveIndividualPoints, 0, false},               // player 0's kill wins
      {2, CObjectiveKOTH::kObjectiveType, CObjectiveKOTH::kObjectiveType, 0, true},  // the clock: nobody held
  };
  for (size_t i = 0; i < first.rounds.size(); ++i) {
    const Round& round = first.rounds[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(round.entry, expected[i].entry);
    EXPECT_EQ(round.variation, expected[i].variation);
    EXPECT_EQ(round.objectiveType, expected[i].objectiveType);
    EXPECT_EQ(round.scoreLimit, 1) << "a tug of war plays to the options' limit";
    EXPECT_GE(round.roundEnded, 0);
    EXPECT_GT(round.levelCompleted, round.roundEnded);
    EXPECT_EQ(round.drawn, expected[i].drawn);
    if (!expected[i].drawn && expected[i].winningTeam != 0) {
      EXPECT_EQ(round.winningTeam, expected[i].winningTeam);
    }
  }
  EXPECT_TRUE(first.finished) << "king of the hill ends the rotation";
  EXPECT_EQ(first.levelsPlayed, 3);

  const Match second = PlayMatch(kTugOfWarFile, 3);
  EXPECT_EQ(second.rounds, first.rounds);
  EXPECT_EQ(second.finished, first.finished);
}

TEST(MapRotation, ARestartBetweenRoundsGoesOnWithTheRotationsNextLevel) {
  RestoreReader restoreReader;
  kestrel::test::StartProgramOnDemoDisc();
  const Match run = PlayMatch(kTugOfWarFile, 2, 1);
  ASSERT_EQ(run.rounds.size(), 2u);
  EXPECT_EQ(run.rounds[0].winningTeam, 1) << "the Allies won the round before the restart";
  const Round& resumed = run.rounds[1];
  EXPECT_EQ(resumed.entry, 1) << "the Allied win's branch";
  EXPECT_EQ(resumed.variation, 1);
  EXPECT_EQ(resumed.objectiveType, CGameSettings::kObjectiveIndividualPoints);
  EXPECT_GT(resumed.levelCompleted, resumed.roundEnded) << "the resumed round is played to its end";
}

TEST(MapRotation, AMissingRotationFileIsRefusedByNameAndTheStartLevelIsPlayedAlone) {
  RestoreReader restoreReader;
  kestrel::test::StartProgramOnDemoDisc();
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  const Match run = PlayMatch(kMissingFile, 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("MapCycle: data/shared/mcsrcus.xml is missing or damaged; the default rotation is played"),
            std::string::npos)
      << printed;
  EXPECT_EQ(run.levelCount, 1) << "the start level alone";
  ASSERT_EQ(run.rounds.size(), 1u);
  EXPECT_EQ(run.rounds[0].entry, 0);
  EXPECT_EQ(run.rounds[0].variation, 0) << "the block's variation";
  EXPECT_TRUE(run.finished) << "one round";
}

}  // namespace map_rotation
