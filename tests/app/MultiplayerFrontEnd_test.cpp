// A split-screen match set up and started through the multiplayer menus' movies on the
// shell level, the remotes answering from input files: the players join with their
// remotes and pick teams and skins, the menus choose the game type, its limits and
// the map cycle and start the match, which is played as GameMain plays it; each
// round's results screen shows the statistics table and the winner, read back against
// the match's own counts, and going on from it leads to the rotation's next map.
// Played twice alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MathRandom.h"
#include "core/NameCrc.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/GameLoop.h"
#include "game/flow/HomeMenuService.h"
#include "game/flow/MultiplayerClock.h"
#include "input/DirectionDetection.h"
#include "input/PointerProcessing.h"
#include "input/SimulatedInput.h"
#include "platform/wpad/HostInput.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "script/match/MultiPlayerNarrator.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/app/SplitScreenRound.h"
#include "ui/CMPUIHandler.h"
#include "ui/CStaticScreen.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "vui/Vyx.h"

namespace mp_front_end {

namespace wpad = kestrel::wpad;
using GameSettings::MapCycle;

constexpr int kMostFrames = 700;  // a round and the seconds after it, with room to spare

std::string Query(const std::string& text) {
  char* reply = MovieCommandMaps::LoadVariablesHookup(text.c_str());
  const std::string answer = reply != nullptr ? reply : "(no reply)";
  CVyxManager::VyxMemFree(reply);
  return answer;
}

// The input files of the menus' remotes.
constexpr const char* kTwoPlayerMenus = KESTREL_SOURCE_DIR "/tests/app/mp_menus_two_input.txt";
constexpr const char* kFourPlayerMenus = KESTREL_SOURCE_DIR "/tests/app/mp_menus_four_input.txt";
// A on remote 0 at the results screen's frame 10.
constexpr const char* kResultsInput = "kestrel-input 1\n0 0 buttons=none\n10 0 buttons=A\n12 0 buttons=none\n";
// The frames each set-up takes, its last press and release included.
constexpr int kTwoPlayerSetUpFrames = 44;
constexpr int kFourPlayerSetUpFrames = 68;
constexpr int kResultsFrames = 16;

// A text variable of the movie on the UI manager's level 0.
std::string MovieText(const char* name) {
  char text[256] = {};
  VyxGetVariableText(0, name, text, sizeof text);
  return text;
}

// Plays a screen of the menus on the UI manager's level 0 for `frames` frames as the
// front end's frames run it (controllers, the UI manager's input and movies, the
// draw), every remote answering from the input file.
void PlayMenuScreen(const char* screen, const std::string& input, int frames) {
  std::vector<wpad::InputChange> changes;
  std::string error;
  EXPECT_TRUE(wpad::ParseInputFile(input, screen, &changes, &error)) << error;
  kestrel::test::FramedInputFile remotes(std::move(changes));
  std::vector<wpad::InputSource*> saved;
  for (int channel = 0; channel < 4; ++channel) {
    saved.push_back(wpad::GetChannelSource(channel));
    wpad::SetChannelSource(channel, &remotes);
  }
  CUIManager::LoadScreen(screen);
  for (int frame = 0; frame < frames; ++frame, ++remotes.frame) {
    ServiceControllersAndHomeMenu();
    CUIManager::Update(1.0f);
    CUIManager::Draw(nullptr, 1.0f);
    WaitScreen();
  }
  // The remotes go back as they were: a remote left in a channel would take over an
  // unlocked single player's port in a later game.
  for (int channel = 0; channel < 4; ++channel) wpad::SetChannelSource(channel, saved[static_cast<size_t>(channel)]);
}

std::string ReadFile(const char* path) {
  std::string text;
  if (FILE* file = std::fopen(path, "rb")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
  }
  EXPECT_FALSE(text.empty()) << path;
  return text;
}

// What the results screen showed and where it went.
struct Results {
  std::string firstRow;  // its first line: the best player's
  std::string winner;
  std::string stage;  // "next": on to the next map; "final": the match's table
  bool operator==(const Results&) const = default;
};

// The round's results screen, left with A.
Results ShowResults() {
  PlayMenuScreen("MP_Stats", kResultsInput, kResultsFrames);
  Results results{MovieText("row0"), MovieText("winner"), MovieText("stage")};
  return results;
}

// The UI manager restarted on the current level, as a level's start starts it: on the
// shell level and on multiplayer levels it brings the multiplayer commands with it.
void RestartUiManager() {
  CUIManager::Shutdown();
  CUIManager::Initialize();
}

// What one round was set up as, and how it went.
struct Round {
  uint8_t entry = 255;
  int32_t variation = -1;
  int32_t objectiveType = 0;
  int32_t scoreLimit = 0;
  uint8_t maxTime = 0;
  int levelCompleted = -1;
  int winningTeam = 0;
  std::string stats;   // the statistics table the results screen reads
  std::string statsFromCounts;  // the table the match's own counts give
  std::string winner;  // the winner text
  bool operator==(const Round&) const = default;
};

int PointsOf(const SCoreGameSettings& core, int p, bool match) {
  const bool team = (core.mpGameFlags & SCoreGameSettings::kTeamGame) != 0;
  const kestrel::be_i32* teamPoints = match ? core.mpTeamMatchPoints : core.mpTeamRoundPoints;
  const SMPPlayerStats* stats = match ? core.mpMatchStats : core.mpRoundStats;
  return team ? static_cast<int>(teamPoints[core.mpPlayers[p].team]) : static_cast<int>(stats[p].points);
}

// The statistics table the round's own counts give: most points first, players of
// equal points in player order (these modes rank by points alone).
std::string StatsFromCounts(const SCoreGameSettings& core, const char* reply = "VYX_LOADVAR_GetStats=",
                            bool match = false) {
  const SMPPlayerStats* stats = match ? core.mpMatchStats : core.mpRoundStats;
  const bool team = (core.mpGameFlags & SCoreGameSettings::kTeamGame) != 0;
  std::vector<int> order;
  for (int p = 0; p < core.mpPlayerCount; ++p) order.push_back(p);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return PointsOf(core, a, match) > PointsOf(core, b, match); });
  std::string table = reply;
  for (size_t i = 0; i < order.size(); ++i) {
    const int p = order[i];
    const int t = core.mpPlayers[p].team;
    const int points = PointsOf(core, p, match);
    table += std::string(i == 0 ? "" : ",") + (!team ? "-----" : t == 0 ? "$Allies" : "$Axis") + "," +
             g_GameSettings.GetMPPlayerName(p) + "," + std::to_string(points) + "," +
             std::to_string(static_cast<int>(stats[p].kills)) + "," + std::to_string(static_cast<int>(stats[p].deaths));
  }
  return table;
}

// Plays the level the game loop has begun until it is completed, the clock ending the
// round after `clockTicks`.
Round PlayRound(float clockTicks, const std::vector<const char*>& inputs) {
  Round round;
  MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  round.entry = cycle->GetCurrentEntry();
  round.variation = g_GameSettings.GetMapVariation();
  round.objectiveType = g_GameSettings.GetMPLevelObjectiveType();
  round.scoreLimit = g_GameSettings.GetMPPointLimit();
  round.maxTime = g_GameSettings.GetCoreSettings()->mpMaxTime;
  g_mpTimeLimit = clockTicks;
  std::vector<std::unique_ptr<kestrel::test::FramedInputFile>> remotes;
  std::vector<wpad::InputSource*> saved;
  for (size_t port = 0; port < inputs.size(); ++port) {
    remotes.push_back(std::make_unique<kestrel::test::FramedInputFile>(inputs[port]));
    saved.push_back(wpad::GetChannelSource(static_cast<int>(port)));
    wpad::SetChannelSource(static_cast<int>(port), remotes.back().get());
  }
  Game::s_Game.gameFlow.inPlay = 1;
  for (int frame = 0; frame < kMostFrames && round.levelCompleted < 0; ++frame) {
    if (frame == kestrel::test::kTurnToFaceFrame) kestrel::test::TurnToFace(0, 1);
    Gameloop_Update(&g_StaticScreen);
    for (auto& remote : remotes) ++remote->frame;
    if (g_GameSettings.IsLevelCompleted()) round.levelCompleted = frame;
  }
  Game::s_Game.gameFlow.inPlay = 0;
  for (size_t port = 0; port < saved.size(); ++port) wpad::SetChannelSource(static_cast<int>(port), saved[port]);
  g_mpTimeLimit = 0.0f;
  round.winningTeam = g_GameSettings.GetCoreSettings()->GetWinningTeam();
  round.statsFromCounts = StatsFromCounts(*g_GameSettings.GetCoreSettings());
  return round;
}

// A round of a rotation whose results the menus' queries give.
Round WithItsResults(Round round) {
  round.stats = Query("VYX_LOADVAR_GetStats");
  round.winner = Query("VYX_LOADVAR_GetWinner");
  return round;
}

// Everything a match changes, given back at its end.
class MatchScope {
 public:
  MatchScope()
      : m_core(*g_GameSettings.GetCoreSettings()),
        m_saved(m_core),
        m_savedUiState(CUIManager::GetGameState()),
        m_savedType(g_GameSettings.GetMPLevelObjectiveType()),
        m_cycle(Xml::MapCycleHandler::GetInstance()->m_pMapCycle),
        m_savedCycle(m_cycle != nullptr ? *m_cycle : MapCycle()) {
    MathFunSRandom(kestrel::test::kLevelRunSeed);
    MultiPlayerNarrator::ClearAnnounced();
    m_core.mpPlayerCount = 0;
    // Every remote reaches the menus.
    m_core.lockedPort = SCoreGameSettings::kNoLockedPort;
  }
  ~MatchScope() {
    resetSimulatedInput();
    resetPointerRecovery();
    resetDirectionDetection();
    MultiPlayerLevelEnder::InitClass();
    MultiPlayerNarrator::ClearAnnounced();
    g_GameSettings.SetMPLevelObjectiveType(m_savedType);
    g_GameSettings.SetMPRoundDrawn(false);
    if (m_cycle != nullptr) *m_cycle = m_savedCycle;
    std::memcpy(static_cast<void*>(&m_core), &m_saved, sizeof m_core);
    CUIManager::SetGameState(m_savedUiState);
    CMPUIHandler::m_bShowFinalStatsOnly = false;
    CMPUIHandler::m_bIsMPShell = false;
    CMPUIHandler::m_iTOW = 1;
    CMPUIHandler::m_iObjective = 1;
    CMPUIHandler::m_levelSettings = {"zzz", -1};
    CMPUIHandler::m_bAreMiniProfilesDirty = false;
  }
  SCoreGameSettings& Core() { return m_core; }

 private:
  SCoreGameSettings& m_core;
  const SCoreGameSettings m_saved;
  const int32_t m_savedUiState;
  const int32_t m_savedType;
  MapCycle* m_cycle;
  const MapCycle m_savedCycle;
};

// The front end on the shell level: the UI manager started there, the menus' commands
// registered; leaving it ends the shell's part, as the level change the start asked
// for does.
void EnterFrontEnd() {
  // A level's start gives the level loop's rotation to its reader: in the program the
  // shell level's start does; a test that starts no level begins one here.
  if (Xml::MapCycleHandler::GetInstance()->m_pMapCycle == nullptr) {
    Gameloop_BeginLevel();
    kestrel::test::EndLevelByChangeRequest();
  }
  kestrel::game::g_services.setLevelIsShell(true);
  RestartUiManager();
}

void LeaveFrontEnd() {
  CUIManager::Shutdown();
  kestrel::game::g_services.setLevelIsShell(false);
  Game::s_Game.gameFlow.changeRequested = 0;
}

struct TwoPlayerMatch {
  std::string setUp;  // the menus' view of the set-up
  std::string setUpScreen;  // the screen the set-up movie ended on
  bool startRequested = false;
  uint8_t rotationLevels = 0;
  std::vector<Round> rounds;
  Results results;
  std::string nextLevelName;
};

// Two players on a tug of war: team deathmatch, then the map its winner leads to.
TwoPlayerMatch PlayTwoPlayerTugOfWar() {
  TwoPlayerMatch run;
  MatchScope scope;
  SCoreGameSettings& core = scope.Core();
  EnterFrontEnd();
  PlayMenuScreen("MP_CreateGame", ReadFile(kTwoPlayerMenus), kTwoPlayerSetUpFrames);
  run.setUpScreen = MovieText("screen");
  for (const char* query : {"VYX_LOADVAR_GetNumPlayers", "VYX_LOADVAR_GetPlayerCtrlID:1", "VYX_LOADVAR_GetPlayerTeam:0",
                            "VYX_LOADVAR_GetPlayerTeam:1", "VYX_LOADVAR_GetPlayerSkin:1", "VYX_LOADVAR_GetMaxTime",
                            "VYX_LOADVAR_GetMaxRespawns", "VYX_LOADVAR_GetFriendlyFire", "VYX_LOADVAR_GetIsTeamBasedGame",
                            "VYX_LOADVAR_GetTOW"}) {
    run.setUp += Query(query) + "&";
  }
  run.startRequested = Game::s_Game.gameFlow.changeRequested != 0 && (core.mpGameFlags & SCoreGameSettings::kMultiplayer);
  MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  run.rotationLevels = cycle->GetLevelCount();
  LeaveFrontEnd();

  Gameloop_BeginLevel();
  RestartUiManager();
  run.rounds.push_back(WithItsResults(PlayRound(300.0f, {kestrel::test::kMatchPlayer0Input, kestrel::test::kMatchPlayer1Input})));
  // The results screen goes on: the level ends and the next map of the rotation loads.
  run.results = ShowResults();
  if (run.results.stage != "next") {
    ADD_FAILURE() << "the results screen did not go on: " << run.results.stage;
    kestrel::test::EndLevelByChangeRequest();
    return run;
  }
  Gameloop_PlayLevel();
  Gameloop_EndLevel();
  Gameloop_BeginLevel();
  RestartUiManager();
  run.nextLevelName = Query("VYX_LOADVAR_GetLevelName");
  run.rounds.push_back(WithItsResults(PlayRound(300.0f, {kestrel::test::kMatchPlayer0Input, kestrel::test::kMatchPlayer1Input})));
  g_GameSettings.SetLevelCompleted(false);
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(MultiplayerFrontEnd, TwoPlayersSetUpATugOfWarOnTheMenusPlayItsRoundsAndSeeTheirResultsTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const TwoPlayerMatch first = PlayTwoPlayerTugOfWar();
  EXPECT_EQ(first.setUp,
            "VYX_LOADVAR_GetNumPlayers=2&VYX_LOADVAR_GetPlayerCtrlID=1&VYX_LOADVAR_GetPlayerTeam=1&"
            "VYX_LOADVAR_GetPlayerTeam=2&VYX_LOADVAR_GetPlayerSkin=1635949427&mpMaxTime=1&mpMaxRespawns=1&"
            "mpFriendlyFire=2&mpIsTeamBasedGame=1&mpTOW=1&");
  EXPECT_EQ(first.setUpScreen, "started");
  EXPECT_TRUE(first.startRequested);
  EXPECT_EQ(first.rotationLevels, 3) << "the first tug of war plays the disc's rotation";
  ASSERT_EQ(first.rounds.size(), 2u);
  const Round& teams = first.rounds[0];
  EXPECT_EQ(teams.entry, 0);
  EXPECT_EQ(teams.variation, 2) << "team deathmatch";
  EXPECT_EQ(teams.scoreLimit, 5) << "the menus' score limit";
  EXPECT_EQ(teams.maxTime, 5);
  EXPECT_GE(teams.levelCompleted, 0);
  EXPECT_EQ(teams.winningTeam, 1) << "the Allies' kill";
  EXPECT_EQ(teams.winner, "VYX_LOADVAR_GetWinner=$MP_Allies_Wins");
  EXPECT_EQ(teams.stats, teams.statsFromCounts);
  EXPECT_EQ(teams.stats.rfind("VYX_LOADVAR_GetStats=$Allies,", 0), 0u) << teams.stats;
  // The results screen showed the same table and winner, and went on to the next map.
  EXPECT_EQ(first.results.winner, "$MP_Allies_Wins");
  EXPECT_EQ(first.results.firstRow.rfind(std::string(g_GameSettings.GetMPPlayerName(0)) + "  points ", 0), 0u)
      << first.results.firstRow;
  EXPECT_NE(first.results.firstRow.find("($Allies)"), std::string::npos) << first.results.firstRow;
  EXPECT_EQ(first.results.stage, "next");
  EXPECT_EQ(first.nextLevelName, "VYX_LOADVAR_GetLevelName=2_1");
  const Round& single = first.rounds[1];
  EXPECT_EQ(single.entry, 1) << "the Allies' win leads to deathmatch";
  EXPECT_EQ(single.variation, 1);
  EXPECT_GE(single.levelCompleted, 0);
  EXPECT_EQ(single.stats, single.statsFromCounts);
  EXPECT_EQ(single.stats.rfind("VYX_LOADVAR_GetStats=-----,", 0), 0u) << single.stats;
  EXPECT_NE(single.stats.find(",1,1,0,-----,"), std::string::npos) << "player 0's kill: " << single.stats;
  EXPECT_EQ(single.winner, "VYX_LOADVAR_GetWinner=" + std::string(g_GameSettings.GetMPPlayerName(0)) + " ");

  const TwoPlayerMatch second = PlayTwoPlayerTugOfWar();
  EXPECT_EQ(second.rounds, first.rounds);
  EXPECT_EQ(second.results, first.results);
}

struct FourPlayerMatch {
  std::string setUp;
  uint8_t rotationLevels = 0;
  Round round;
  Results results;
  std::string finalStatsFromCounts;
  bool levelFinished = false;
  bool registeredOnShell = false;
  bool unregisteredAfterShell = false;
};

// Four players on one level chosen with its objective: king of the hill, which the
// clock ends with nobody holding the hill.
FourPlayerMatch PlayFourPlayerHill() {
  FourPlayerMatch run;
  MatchScope scope;
  EnterFrontEnd();
  PlayMenuScreen("MP_CreateGame", ReadFile(kFourPlayerMenus), kFourPlayerSetUpFrames);
  for (const char* query : {"VYX_LOADVAR_GetNumPlayers", "VYX_LOADVAR_GetPlayerCtrlID:3", "VYX_LOADVAR_GetPlayerTeam:2",
                            "VYX_LOADVAR_GetPlayerTeam:3", "VYX_LOADVAR_GetPlayerSkin:3", "VYX_LOADVAR_GetMaxTime", "VYX_LOADVAR_GetObjective",
                            "VYX_LOADVAR_GetIsTeamBasedGame", "VYX_LOADVAR_GetLevelSettings", "VYX_LOADVAR_GetLevelName"}) {
    run.setUp += Query(query) + "&";
  }
  run.rotationLevels = Xml::MapCycleHandler::GetInstance()->m_pMapCycle->GetLevelCount();
  run.registeredOnShell = MovieCommandMaps::HasLoadVariablesHandler(NameCrc("VYX_LOADVAR_GetWinningTeam")) &&
                          MovieCommandMaps::HasFSCommandHandler(CMPUIHandler::kStartLevelKey);
  LeaveFrontEnd();
  run.unregisteredAfterShell = !MovieCommandMaps::HasLoadVariablesHandler(NameCrc("VYX_LOADVAR_GetWinningTeam")) &&
                               !MovieCommandMaps::HasFSCommandHandler(CMPUIHandler::kStartLevelKey);

  Gameloop_BeginLevel();
  RestartUiManager();
  run.round = PlayRound(20.0f, {kestrel::test::kMatchPlayer0Input, kestrel::test::kMatchPlayer1Input,
                                kestrel::test::kStillInput, kestrel::test::kStillInput});
  // The only round: the results screen shows the match's table at once, and A leaves
  // it, ending the level.
  run.results = ShowResults();
  run.finalStatsFromCounts = StatsFromCounts(*g_GameSettings.GetCoreSettings(), "", true);
  run.levelFinished = Game::s_Game.gameFlow.levelFinished != 0;
  g_GameSettings.SetLevelCompleted(false);
  kestrel::test::EndLevelByChangeRequest();
  return run;
}

TEST(MultiplayerFrontEnd, FourPlayersSetUpOneLevelWithItsObjectiveOnTheMenusAndSeeItsResultsTwiceAlike) {
  kestrel::test::StartProgramOnDemoDisc();
  const FourPlayerMatch first = PlayFourPlayerHill();
  EXPECT_EQ(first.setUp,
            "VYX_LOADVAR_GetNumPlayers=4&VYX_LOADVAR_GetPlayerCtrlID=3&VYX_LOADVAR_GetPlayerTeam=2&"
            "VYX_LOADVAR_GetPlayerTeam=2&VYX_LOADVAR_GetPlayerSkin=886272515&mpMaxTime=2&mpObjective=10&mpIsTeamBasedGame=0&"
            "VYX_LOADVAR_GetLevelSettings=2_1,2&VYX_LOADVAR_GetLevelName=2_1&");
  EXPECT_EQ(first.rotationLevels, 1);
  EXPECT_TRUE(first.registeredOnShell);
  EXPECT_TRUE(first.unregisteredAfterShell) << "the shell level's end unregisters the menus' commands";
  const Round& hill = first.round;
  EXPECT_EQ(hill.variation, 10);
  EXPECT_EQ(hill.scoreLimit, 10) << "the level's score to win";
  EXPECT_EQ(hill.maxTime, 10);
  EXPECT_GE(hill.levelCompleted, 0);
  // The results screen: the match's table, its first row the counts' first, left with A.
  EXPECT_EQ(first.results.stage, "left");
  const std::string firstName = first.finalStatsFromCounts.substr(6, first.finalStatsFromCounts.find(',', 6) - 6);
  EXPECT_EQ(first.results.firstRow.rfind(firstName + "  points ", 0), 0u)
      << first.results.firstRow << " / " << first.finalStatsFromCounts;
  EXPECT_EQ(first.results.winner, "$MP_Tied") << "nobody held the hill";
  EXPECT_TRUE(first.levelFinished);

  const FourPlayerMatch second = PlayFourPlayerHill();
  EXPECT_TRUE(second.round == first.round);
  EXPECT_EQ(second.results, first.results);
}

}  // namespace mp_front_end
