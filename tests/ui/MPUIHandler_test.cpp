// The multiplayer handler's commands and queries over a core settings block and a map
// rotation of the test's own: players joining and leaving, mini-profiles, options,
// teams and skins; the game type's limits and their menu positions; the single level
// and the rotation queries; the statistics order, the winner and the way on.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CRC32.h"
#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "input/CInputManager.h"
#include "input/InputSteps.h"
#include "script/match/MapCycle.h"
#include "ui/CMPUIHandler.h"
#include "ui/UiServices.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/URLDecoder.h"
#include "ui/frontend/URLEncoder.h"

namespace mp_ui_handler_test {
namespace {

using Command = void (*)(URLDecoder&);
using Query = URLEncoder (*)(URLDecoder&);

// A command with its argument text, split as the movie manager splits it.
void Send(Command command, std::string arguments) {
  // The decoder is handed a pointer into this function's own copy of the text, so that copy has to
  // outlive items, and the caller's string stays as it was.
  URLDecoder items(arguments.data());
  items.Decode(",");
  command(items);
}

// A query's reply text; the arguments follow the query's name.
std::string Ask(Query query, const std::string& arguments = "") {
  // Without arguments the text is the bare word "query"; with "2" it becomes "query:2". The split
  // is at colons here, where Send splits at commas, so a query finds its argument as the item
  // after the name.
  std::string text = "query" + (arguments.empty() ? std::string() : ":" + arguments);
  URLDecoder items(text.data());
  items.Decode(":");
  URLEncoder reply = query(items);
  // Returning a std::string copies the text out before reply is destroyed at the end of the
  // function.
  return reply.Peek();
}

// The settings block lives in the program image, where console addresses may point.
SCoreGameSettings g_core;
// Both objects are shared by every test in this file, so SetUp has to assign fresh values over
// whatever the last test left.
GameSettings::MapCycle g_cycle;

// A fresh settings block and rotation; the handler's choices given back afterwards.
class MPUIHandler : public testing::Test {
 protected:
  void SetUp() override {
    // Reply texts live in the movie heap, which the game makes at start-up.
    VOP_startmemory();
    // The heap outlasts a single test: the first SetUp makes it and later ones find the class
    // already set, so it is not made twice.
    if (CVyxManager::ms_iVyxMemClass == 0) {
      ASSERT_TRUE(CVyxManager::SetupSpecificVyxHeap(nullptr, 0));
    }
    // The pointer in use is kept before the test's block replaces it; TearDown needs it to give
    // the program its own settings back.
    savedCore_ = g_GameSettings.GetCoreSettings();
    core_ = SCoreGameSettings();
    core_.TotalReset();
    cycle_ = GameSettings::MapCycle();
    // The player tests count from an empty list, so the count is set to zero here whatever the
    // reset leaves in it.
    core_.mpPlayerCount = 0;
    g_GameSettings.AttachCoreSettings(&core_);
    savedCycle_ = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
    Xml::MapCycleHandler::GetInstance()->m_pMapCycle = &cycle_;
    savedType_ = g_GameSettings.GetMPLevelObjectiveType();
  }
  void TearDown() override {
    // The saved blocks go back first. The calls after them go through g_GameSettings, which must
    // no longer point at the test's block.
    g_GameSettings.AttachCoreSettings(savedCore_);
    Xml::MapCycleHandler::GetInstance()->m_pMapCycle = savedCycle_;
    g_GameSettings.SetMPLevelObjectiveType(savedType_);
    g_GameSettings.SetMPRoundDrawn(false);
    // The handler's choices are static members that no fixture object owns. They are put back by
    // hand to fixed values, so a test does not depend on which one ran before it.
    CMPUIHandler::m_iTOW = 1;
    CMPUIHandler::m_iObjective = 1;
    CMPUIHandler::m_levelSettings = {"zzz", -1};
    CMPUIHandler::m_bShowWinner = true;
    CMPUIHandler::m_iWinner = 0;
    CMPUIHandler::m_bShowFinalStatsOnly = false;
    CMPUIHandler::m_bIsMPShell = false;
    CMPUIHandler::m_bAreMiniProfilesDirty = false;
  }
  void Join(int players) {
    // Each player gets his own index for all three items, the last being the mini-profile, so
    // player 1 sends "1,1,1". The callers join at most two, well inside the four players and the
    // profiles up to 7.
    for (int p = 0; p < players; ++p) Send(CMPUIHandler::AddPlayer, std::to_string(p) + "," + std::to_string(p) + "," + std::to_string(p));
  }

  SCoreGameSettings& core_ = g_core;
  SCoreGameSettings* savedCore_ = nullptr;
  GameSettings::MapCycle& cycle_ = g_cycle;
  GameSettings::MapCycle* savedCycle_ = nullptr;
  int32_t savedType_ = 0;
};

// Traces four joins and the removals after them. Teams go 0, 1, 0 in joining order, and a player
// who names no profile gets 8, the value for none. Removing slot 0 of three moves the last
// player's controller 2 and profile 5 into it, while team and skin belong to the slot and stay.
TEST_F(MPUIHandler, PlayersJoinAlternatelyAndALeavingPlayersSlotTakesTheLastOnesDevice) {
  Send(CMPUIHandler::AddPlayer, "0,0");
  Send(CMPUIHandler::AddPlayer, "1,1");
  Send(CMPUIHandler::AddPlayer, "2,2,5");
  EXPECT_TRUE(CMPUIHandler::m_bIsMPShell);
  ASSERT_EQ(core_.mpPlayerCount, 3);
  const int teams[] = {0, 1, 0};
  const int profiles[] = {8, 8, 5};
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(core_.mpPlayers[p].team, teams[p]) << p;
    EXPECT_EQ(core_.mpPlayers[p].profileIndex, profiles[p]) << p;
  }
  Send(CMPUIHandler::AddPlayer, "3,3,9");
  EXPECT_EQ(core_.mpPlayers[3].profileIndex, 8) << "a profile past 7 is none";
  Send(CMPUIHandler::AddPlayer, "4,4");
  EXPECT_EQ(core_.mpPlayerCount, 4) << "a fifth player is refused";
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerIDFromCtrlID, "2"), "VYX_LOADVAR_GetPlayerIDFromCtrlID=2");
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerIDFromScreenID, "7"), "VYX_LOADVAR_GetPlayerIDFromScreenID=-1");

  // The fourth player goes first, so that the last slot is the one with controller 2 and profile 5
  // when slot 0 is emptied next.
  Send(CMPUIHandler::RemovePlayer, "3");
  // A marker written straight into the block, so that the check below can tell a skin that stayed
  // from one copied out of the last slot.
  core_.mpPlayers[0].skin = 77;
  Send(CMPUIHandler::RemovePlayer, "0");
  EXPECT_EQ(core_.mpPlayerCount, 2);
  EXPECT_EQ(core_.mpPlayers[0].controllerId, 2);
  EXPECT_EQ(core_.mpPlayers[0].profileIndex, 5);
  EXPECT_EQ(core_.mpPlayers[0].team, 0) << "the slot keeps its team";
  EXPECT_EQ(static_cast<uint32_t>(core_.mpPlayers[0].skin), 77u) << "and its skin";
  Send(CMPUIHandler::RemovePlayer, "9");
  EXPECT_EQ(core_.mpPlayerCount, 2) << "an index outside the list changes nothing";
  EXPECT_EQ(Ask(CMPUIHandler::IsMiniProfileAvailable, "3"), "VYX_LOADVAR_IsMiniProfileAvailable=1")
      << "only a slot past the count holds profile 3";
  // The higher index goes first, as removing 0 would shorten the list and leave index 1 outside
  // it. With nobody left the shell flag must be off.
  Send(CMPUIHandler::RemovePlayer, "1");
  Send(CMPUIHandler::RemovePlayer, "0");
  EXPECT_FALSE(CMPUIHandler::m_bIsMPShell);
}

// While the menus assemble players (before any match is set), the controller check
// gives each joined player's port the controller the player joined with.
TEST_F(MPUIHandler, WhilePlayersAssembleTheirPortsFollowTheirControllers) {
  // FillInputSteps changes a table shared by the whole program. The checks below are all EXPECT,
  // which do not leave the function, so the line that puts the table back is reached even when one
  // fails.
  const kestrel::input::Steps savedSteps = kestrel::input::g_steps;
  FillInputSteps();
  core_.mpGameFlags = 0;
  // The two players are crossed on purpose. With matching numbers the port checks would also pass
  // if the ports had kept their plain order.
  Send(CMPUIHandler::AddPlayer, "1,0");
  Send(CMPUIHandler::AddPlayer, "0,1");
  const CDeviceManager& devices = g_inputMgr.GetDeviceManager();
  // Nothing here calls CheckControllers before this check, so the joins themselves have to bring
  // the ports up to date. After RemoveAllPlayers the test makes that call itself.
  EXPECT_EQ(devices.GetPortNum(0), 1);
  EXPECT_EQ(devices.GetPortNum(1), 0);
  Send(CMPUIHandler::RemoveAllPlayers, "");
  g_inputMgr.CheckControllers(false);
  EXPECT_NE(devices.GetPortNum(0), 1) << "a single player's ports again";
  kestrel::input::g_steps = savedSteps;
}

// The dirty flag is only cleared by the test between steps, so each check shows whether the one
// command before it counted as a change.
TEST_F(MPUIHandler, NamesAndOptionsMarkTheMiniProfilesOnlyWhenTheyChange) {
  Join(2);
  Send(CMPUIHandler::SetPlayerName, "0,Fifteen_chars_x");
  // Names hold eleven characters: the fifteen sent are cut after "Fifteen_cha".
  EXPECT_STREQ(g_GameSettings.GetMPPlayerName(0), "Fifteen_cha");
  EXPECT_TRUE(CMPUIHandler::m_bAreMiniProfilesDirty);
  CMPUIHandler::m_bAreMiniProfilesDirty = false;
  // This is the cut form that was stored, so sending it again must compare equal and leave the
  // flag alone.
  Send(CMPUIHandler::SetPlayerName, "0,Fifteen_cha");
  EXPECT_FALSE(CMPUIHandler::m_bAreMiniProfilesDirty) << "the same name";

  // An item of -1 means keep the present value, so a command made of nothing else changes nothing.
  Send(CMPUIHandler::SetPlayerCtrlOptions, "1,-1,-1,-1,-1,-1,-1");
  EXPECT_FALSE(CMPUIHandler::m_bAreMiniProfilesDirty);
  // Sensitivities travel as hundredths: 50 is stored as 0.5.
  Send(CMPUIHandler::SetPlayerCtrlOptions, "1,-1,-1,50,-1,-1,-1");
  EXPECT_TRUE(CMPUIHandler::m_bAreMiniProfilesDirty);
  EXPECT_FLOAT_EQ(g_GameSettings.GetMPControllerOptions(1)->analogSensitivity, 0.5f);
  CMPUIHandler::m_bAreMiniProfilesDirty = false;
  // 50.5 would be 0.505 against the stored 0.5, a gap the comparison treats as equal.
  Send(CMPUIHandler::SetPlayerCtrlOptions, "1,-1,-1,50.5,-1,-1,-1");
  EXPECT_FALSE(CMPUIHandler::m_bAreMiniProfilesDirty) << "0.005 apart is no change";
  Send(CMPUIHandler::SetPlayerCtrlOptions, "1,-1,-1,-1,30,-1,-1");
  EXPECT_TRUE(CMPUIHandler::m_bAreMiniProfilesDirty) << "the second sensitivity alone";
  // The two -1 items keep the sensitivities set above, so the reply joins the new switches to the
  // old 50 and 30.
  Send(CMPUIHandler::SetPlayerCtrlOptions, "1,1,0,-1,-1,1,1");
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerCtrlOptions, "1"), "VYX_LOADVAR_GetPlayerCtrlOptions=1,0,50,30,1,1");
}

TEST_F(MPUIHandler, TeamsAndSkinsGiveTheTeamsCharacterKeys) {
  Join(1);
  Send(CMPUIHandler::SetPlayerTeam, "0,2");
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerTeam, "0"), "VYX_LOADVAR_GetPlayerTeam=2");
  Send(CMPUIHandler::SetPlayerSkin, "0,2");
  // Keys are replied as signed 32-bit decimals, so one with its top bit set reads as negative:
  // -1544052531 is 2750914765 unsigned.
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerSkin, "0"), "VYX_LOADVAR_GetPlayerSkin=-1544052531");
  Send(CMPUIHandler::SetPlayerSkin, "0,3");
  EXPECT_EQ(Ask(CMPUIHandler::GetPlayerSkin, "0"), "VYX_LOADVAR_GetPlayerSkin=886272515");
  Send(CMPUIHandler::SetPlayerTeam, "0,1");
  Send(CMPUIHandler::SetPlayerSkin, "0,9");
  EXPECT_EQ(static_cast<uint32_t>(core_.mpPlayers[0].skin), 0x61829B73u) << "any other number is skin 1";
  EXPECT_EQ(Ask(CMPUIHandler::GetSkinList, "2"),
            "VYX_LOADVAR_GetSkinList=$MP_SkinNameWaffenSS,$MP_SkinNameGermanOfficer,$MP_SkinNameHeerInfantry,"
            "$MP_SkinNameFalshirmjager");
}

TEST_F(MPUIHandler, LimitsAreStoredFromMenuPositionsAndReadBack) {
  // Each row sends a menu position and expects it back. Where two positions store the same thing
  // the first is replied, so friendly fire 4 comes back as 2. Respawns 0 comes back as 1.
  const struct {
    Command set;
    const char* value;
    Query get;
    const char* reply;
  } cases[] = {
      {CMPUIHandler::SetMaxTime, "7", CMPUIHandler::GetMaxTime, "mpMaxTime=7"},
      {CMPUIHandler::SetMaxRespawns, "3", CMPUIHandler::GetMaxRespawns, "mpMaxRespawns=3"},
      {CMPUIHandler::SetMaxRespawns, "0", CMPUIHandler::GetMaxRespawns, "mpMaxRespawns=1"},
      {CMPUIHandler::SetFriendlyFire, "1", CMPUIHandler::GetFriendlyFire, "mpFriendlyFire=1"},
      {CMPUIHandler::SetFriendlyFire, "2", CMPUIHandler::GetFriendlyFire, "mpFriendlyFire=2"},
      {CMPUIHandler::SetFriendlyFire, "3", CMPUIHandler::GetFriendlyFire, "mpFriendlyFire=3"},
      {CMPUIHandler::SetFriendlyFire, "4", CMPUIHandler::GetFriendlyFire, "mpFriendlyFire=2"},
      {CMPUIHandler::SetTeamBasedGame, "1", CMPUIHandler::GetIsTeamBasedGame, "mpIsTeamBasedGame=1"},
      {CMPUIHandler::SetTeamBasedGame, "2", CMPUIHandler::GetIsTeamBasedGame, "mpIsTeamBasedGame=0"},
      {CMPUIHandler::SetTOW, "3", CMPUIHandler::GetTOW, "mpTOW=3"},
      {CMPUIHandler::SetLevelSettings, "2_1,6", CMPUIHandler::GetLevelSettings, "VYX_LOADVAR_GetLevelSettings=2_1,6"},
  };
  // The rows run in order on one settings block, so a row starts from what the rows before it
  // stored.
  for (const auto& c : cases) {
    Send(c.set, c.value);
    EXPECT_EQ(Ask(c.get), c.reply) << c.value;
  }
  Send(CMPUIHandler::SetMaxTime, "7");
  EXPECT_EQ(core_.mpMaxTime, 45);
  // Positions count from 1, so 0 lies below the list and 11 above it; the 45 stored by position 7
  // must survive both.
  Send(CMPUIHandler::SetMaxTime, "11");
  Send(CMPUIHandler::SetMaxTime, "0");
  EXPECT_EQ(core_.mpMaxTime, 45) << "positions outside the list are refused";
  // Written past the command, so that the query alone decides which position stands for 40.
  core_.mpMaxTime = 40;
  EXPECT_EQ(Ask(CMPUIHandler::GetMaxTime), "mpMaxTime=2");
  Send(CMPUIHandler::SetMaxRespawns, "3");
  EXPECT_EQ(core_.mpFragLimit, 15);
  // The mode stored for positions 1 to 4. Positions 2 and 4 share mode 3, which is why the table
  // above reads 4 back as 2.
  const uint8_t modes[] = {0, 3, 2, 3};
  for (int value = 1; value <= 4; ++value) {
    Send(CMPUIHandler::SetFriendlyFire, std::to_string(value));
    // The shift drops the flags below the friendly-fire mode but nothing masks those above it, so
    // the check also requires the higher bits to be clear.
    EXPECT_EQ(core_.mpGameFlags >> SCoreGameSettings::kFriendlyFireShift, modes[value - 1]) << value;
  }
  // A refused score rejects the whole command: the name keeps the "2_1" of the table's last row
  // although the new one came first in the text.
  Send(CMPUIHandler::SetLevelSettings, std::string(100, 'x') + ",9");
  EXPECT_STREQ(CMPUIHandler::m_levelSettings.name, "2_1") << "a score position past the list is refused";
  // The same name with position 8 is accepted, which shows that the score, not the length, was the
  // ground for refusal.
  Send(CMPUIHandler::SetLevelSettings, std::string(100, 'x') + ",8");
  EXPECT_EQ(std::strlen(CMPUIHandler::m_levelSettings.name), 63u) << "a long name is cut";
  EXPECT_EQ(CMPUIHandler::m_levelSettings.scoreToWin, 100);
}

TEST_F(MPUIHandler, ObjectiveScoresAndCustomLevelSlots) {
  // A reply is the score's label followed by the scores on offer, and their number differs by
  // objective: four for 5, eight for 12.
  EXPECT_EQ(Ask(CMPUIHandler::GetObjectiveScoreToWinLabelAndValues, "5"),
            "VYX_LOADVAR_GetObjectiveScoreToWinLabelAndValues=$MP_FlagCaptures,5,10,15,20");
  EXPECT_EQ(Ask(CMPUIHandler::GetObjectiveScoreToWinLabelAndValues, "12"),
            "VYX_LOADVAR_GetObjectiveScoreToWinLabelAndValues=$MP_Kills,5,10,15,20,25,50,75,100");
  EXPECT_EQ(Ask(CMPUIHandler::GetObjectiveDefaultScoreToWin, "11"), "VYX_LOADVAR_GetObjectiveDefaultScoreToWin=3");
  EXPECT_EQ(Ask(CMPUIHandler::GetObjectiveDefaultScoreToWin, "4"), "VYX_LOADVAR_GetObjectiveDefaultScoreToWin=2");
  // The slots are a zeroed local array, so an untouched slot reads 0. The static pointer has to be
  // put back before the function returns, or it would point at a dead array.
  CMPUIHandler::UICustomLevel slots[CMPUIHandler::kCustomLevelSlots] = {};
  CMPUIHandler::UICustomLevel* saved = CMPUIHandler::m_pCustomMaps;
  CMPUIHandler::m_pCustomMaps = slots;
  // Slots are numbered from 1, so slot 2 is slots[1].
  Send(CMPUIHandler::SetCustomLevel, "2,4,3,9");
  EXPECT_EQ(slots[1].map, 3);
  EXPECT_EQ(slots[1].objective, 1);
  EXPECT_EQ(slots[1].value, 9);
  // The third item here is 1, which clears a slot in the four-item command below. The 9 that stays
  // shows the short command was not acted on at all.
  Send(CMPUIHandler::SetCustomLevel, "2,4,1");
  EXPECT_EQ(slots[1].value, 9) << "three items change nothing";
  // Only the third item differs from the first command, and it empties the slot: map 255 and value
  // -1.
  Send(CMPUIHandler::SetCustomLevel, "2,4,1,9");
  EXPECT_EQ(slots[1].map, 255);
  EXPECT_EQ(slots[1].value, -1);
  Send(CMPUIHandler::SetCustomLevel, "0,4,3,9");
  Send(CMPUIHandler::SetCustomLevel, "6,4,3,9");
  EXPECT_EQ(slots[0].value, 0) << "slots outside 1 to 5 are refused";
  CMPUIHandler::m_pCustomMaps = saved;
}

TEST_F(MPUIHandler, TheRotationQueriesReadTheRotationsEntries) {
  // Each entry's name carries its number plus 50, so a reply shows which entry it came from:
  // 8,4,0,5,7 in the first query matches 2_58, 2_54, 2_50, 2_55 and 2_57 in the second.
  for (int entry = 0; entry < GameSettings::MapCycle::kMaxLevels; ++entry) {
    cycle_.AddTOWLevel(static_cast<uint8_t>(entry), ("2_" + std::to_string(50 + entry)).c_str(), 1,
                       static_cast<uint8_t>(entry + 2), static_cast<uint8_t>(entry + 1));
  }
  EXPECT_EQ(Ask(CMPUIHandler::GetTowMapsImageIDs), "VYX_LOADVAR_GetTowMapsImageIDs=8,4,0,5,7");
  EXPECT_EQ(Ask(CMPUIHandler::GetTowMapsImageNames),
            "VYX_LOADVAR_GetTowMapsImageNames=$MP_Level_2_58_Name,$MP_Level_2_54_Name,$MP_Level_2_50_Name,"
            "$MP_Level_2_55_Name,$MP_Level_2_57_Name");
  EXPECT_EQ(Ask(CMPUIHandler::GetTowNextTransitionID), "VYX_LOADVAR_GetTowNextTransitionID=0");
  core_.SetWinningTeam(2);
  EXPECT_EQ(Ask(CMPUIHandler::GetTowNextTransitionID), "VYX_LOADVAR_GetTowNextTransitionID=2");
  // Two advances bring the rotation to its third round. While a winning team is still set the
  // counter reads one further, so it says 4 until the winner is cleared and 3 afterwards.
  cycle_.CallNextLevelAfterWinner(1);
  cycle_.CallNextLevelAfterWinner(1);
  EXPECT_EQ(Ask(CMPUIHandler::GetTowRoundsCounter), "VYX_LOADVAR_GetTowRoundsCounter=Round 4 of 7");
  core_.SetWinningTeam(0);
  EXPECT_EQ(Ask(CMPUIHandler::GetTowRoundsCounter), "VYX_LOADVAR_GetTowRoundsCounter=Round 3 of 7");

  CMPUIHandler::m_levelSettings = {"2_1", 50};
  CMPUIHandler::m_iObjective = 10;
  // The preload takes no arguments and builds from the static choices set just above. It replaces
  // the full rotation instead of adding to it, hence the count of 1.
  Send(CMPUIHandler::PreloadLevel, "");
  EXPECT_EQ(cycle_.GetLevelCount(), 1);
  EXPECT_STREQ(cycle_.GetEntry(0).name, "2_1");
  EXPECT_EQ(cycle_.GetEntry(0).variation, 10);
  EXPECT_EQ(static_cast<int32_t>(cycle_.GetEntry(0).scoreLimit), 50);
  EXPECT_NE(core_.mpSessionFlags & SCoreGameSettings::kMapCycleInUse, 0);
  EXPECT_EQ(Ask(CMPUIHandler::GetLevelName), "VYX_LOADVAR_GetLevelName=2_1");
}

// Two players' round: points, kills and deaths.
struct Scores {
  int points[2];
  int kills[2];
  int deaths[2];
};

TEST_F(MPUIHandler, StatisticsRankByPointsThenKillsLessDeathsOutsideThePointsModes) {
  Join(2);
  Send(CMPUIHandler::SetPlayerName, "0,Ann");
  Send(CMPUIHandler::SetPlayerName, "1,Bob");
  // Ann is player 0 and Bob player 1. In the second row Bob passes Ann on kills less deaths, 5 - 1
  // = 4 against 2 - 1 = 1. In the third his 7 points beat her 3 although she leads 9 to -9 on
  // kills less deaths. A table entry is name, points, kills, deaths.
  const struct {
    const char* what;
    int32_t objectiveType;
    Scores scores;
    const char* table;
    int winner;
  } cases[] = {
      {"deathmatch, equal points", 1, {{5, 5}, {5, 2}, {1, 1}}, "-----,Ann,5,5,1,-----,Bob,5,2,1", 0},
      {"capture the flag, equal points", 8, {{5, 5}, {2, 5}, {1, 1}}, "-----,Bob,5,5,1,-----,Ann,5,2,1", 1},
      {"more points first", 1, {{3, 7}, {9, 0}, {0, 9}}, "-----,Bob,7,0,9,-----,Ann,3,9,0", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_GameSettings.SetMPLevelObjectiveType(c.objectiveType);
    for (int p = 0; p < 2; ++p) {
      core_.mpRoundStats[p].points = c.scores.points[p];
      core_.mpRoundStats[p].kills = c.scores.kills[p];
      core_.mpRoundStats[p].deaths = c.scores.deaths[p];
    }
    // The table is asked for before the winner, because both winner checks below read what ranking
    // the players left behind.
    EXPECT_EQ(Ask(CMPUIHandler::GetStats), std::string("VYX_LOADVAR_GetStats=") + c.table);
    EXPECT_EQ(CMPUIHandler::m_iWinner, c.winner);
    EXPECT_EQ(Ask(CMPUIHandler::GetWinner), std::string("VYX_LOADVAR_GetWinner=") + (c.winner == 0 ? "Ann " : "Bob "))
        << "no text for MP_Wins leaves the second half empty";
  }
  // A team game: every player shows his team's points, the Axis first.
  core_.mpGameFlags |= SCoreGameSettings::kTeamGame;
  // Kills and deaths are still those of the last row above; only the points change, from 7 and 3
  // to the teams' 12 and 10. Index 0 is the Allies' total and 1 the Axis's.
  core_.mpTeamRoundPoints[0] = 10;
  core_.mpTeamRoundPoints[1] = 12;
  EXPECT_EQ(Ask(CMPUIHandler::GetStats), "VYX_LOADVAR_GetStats=$Axis,Bob,12,0,9,$Allies,Ann,10,9,0");
  core_.SetWinningTeam(2);
  EXPECT_EQ(Ask(CMPUIHandler::GetWinner), "VYX_LOADVAR_GetWinner=$MP_Axis_Wins");
  // The winning team is still 2 here, so the reply shows that a drawn round takes precedence over
  // it.
  g_GameSettings.SetMPRoundDrawn(true);
  EXPECT_EQ(Ask(CMPUIHandler::GetWinner), "VYX_LOADVAR_GetWinner=$MP_Tied");
  // After a three-round match's final table the winner is not named; the next round's
  // table names it again.
  for (const char* level : {"2_1", "2_2", "3_1"}) cycle_.AddLevel(level, 1, -1);
  // Asked for its effect only, and the reply is dropped: with three levels in the rotation it
  // stops the winner being named until GetStats runs again.
  Ask(CMPUIHandler::GetFinalStats);
  EXPECT_EQ(Ask(CMPUIHandler::GetWinner), "VYX_LOADVAR_GetWinner=");
  Ask(CMPUIHandler::GetStats);
  EXPECT_EQ(Ask(CMPUIHandler::GetWinner), "VYX_LOADVAR_GetWinner=$MP_Tied");
}

}  // namespace
}  // namespace mp_ui_handler_test
