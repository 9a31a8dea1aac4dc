// The UI manager's movie channel: every command, query and level handler registered
// under the CRC-32 of its name, the states' start screens, the gate that freezes the
// movies, the controllers' UI button word and pointer, and what the commands, queries
// and extern variables do to the settings; bad arguments from movie data refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/SPlayerProfile.h"
#include "game/Services.h"
#include "input/SInputState.h"
#include "render/CScreen.h"
#include "ui/CPauseMenu.h"
#include "ui/CUIManager.h"
#include "ui/FrontEndSteps.h"
#include "core/Print.h"
#include "core/VOP.h"
#include "input/GestureOptions.h"
#include "player/level/PlayerObjectives.h"
#include "ui/CHomeMenu.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"

namespace ui_manager_test {
namespace {

// Keys of the registered entries as the movies' tables give them, in their order.
constexpr uint32_t kCommandKeys[] = {
    0x8ABF53A1, 0xE1FC68E8, 0xEB66BD4A, 0x6F6F624A, 0x2E83DB50, 0xC6A9DFB3, 0xBB50BF4A, 0x384040E9,
    0x2E647B93, 0x2C9C0532, 0xC8A28A13, 0xDE491479, 0xC47E09A5, 0xBB619EBC, 0x688C08A8, 0x3A65DAA0,
    0x82C54278, 0x384EEC55, 0xF5C2698B, 0x7D269D7D, 0xF70A22BE, 0xFFFE5AD0, 0xE77CCD3A, 0x9BACC4EF,
    0x20C399D2, 0xFF6B2353, 0xB6C2D950, 0xCFA4DA28, 0xC383D743, 0xF87599B5, 0xD7E5A0F6, 0x23163D5D,
    // The level and tutorial handlers.
    0x57A0A80D, 0x72115B96, 0x37AAA03E, 0xD76D6C34, 0xFF657A9D, 0x3A9B32B6, 0x85ECB278, 0x53D2226E, 0x319A6F9F};
// Queries have their own list because they are looked up with HasLoadVariablesHandler, a different
// check from the one used for the command keys.
constexpr uint32_t kQueryKeys[] = {0x401E1CD6, 0xE82FB0D0, 0x07888F1E, 0xBDB510EA, 0x45CA053B, 0xFDB95CC1, 0xA36045FC,
                                   0xA7E39B31, 0x900B8F5C, 0xC93FEE68, 0xFF57330F, 0xAFC1BE86, 0x8795BADF, 0x45DC0469,
                                   0xDCC43C88, 0x4E7D8B8E, 0xA1BAC80C, 0x76F7B418, 0x3C87857A, 0x72315A8A, 0xABFD649A,
                                   0x6B3AC4F7, 0xE4E509C0,
                                   // The level handler's.
                                   0x07F2ED4E, 0xACF12D3E};

// What the game flow's steps were asked.
uint32_t g_uiTestLevelChange = 0;
// Counts the calls of finishLevel, so a test can tell one call from several.
int g_uiTestFinished = 0;
// The answer the replaced levelIsShell gives: true puts the UI on the shell, false inside a level.
// SetUp puts it back to true for the next test.
bool g_uiTestOnShell = true;

// The two levels the replaced levelAt serves. The comma inside the first name is deliberate: level
// names are sent to the movies as a comma-separated list, so a comma within a name has to be
// replaced.
const kestrel::ui::FrontEndLevel kUiTestLevels[] = {
    {0x1111, 1, "Sword, Beach"},
    {0x2222, 3, "Town"},
};

// Runs each test with the UI initialized on zeroed core settings and replaced game hooks. The
// settings, services and steps are globals, so SetUp keeps what it found and TearDown puts it
// back; a test that changes another global has to restore it itself.
class UIManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reply texts live in the movie heap, which the game makes at start-up.
    VOP_startmemory();
    // The movie heap outlives a test. A class of 0 means there is none yet, so a heap made earlier
    // is used again.
    if (CVyxManager::ms_iVyxMemClass == 0) {
      ASSERT_TRUE(CVyxManager::SetupSpecificVyxHeap(nullptr, 0));
    }
    saved_ = g_GameSettings.GetCoreSettings();
    // Clearing the raw bytes also gives the padding a known value, which matters because tests
    // compare whole structures with memcmp.
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    core_.lockedPort = SCoreGameSettings::kNoLockedPort;
    g_GameSettings.AttachCoreSettings(&core_);
    // Both hook tables are copied whole before single entries are replaced, so TearDown can
    // restore them with one assignment each.
    savedServices_ = kestrel::game::g_services;
    savedSteps_ = kestrel::ui::g_frontEndSteps;
    auto& services = kestrel::game::g_services;
    services.levelIsShell = [] { return g_uiTestOnShell; };
    services.requestLevelChange = [](uint32_t level) {
      g_uiTestLevelChange = level;
      return true;
    };
    services.finishLevel = [](bool, bool) { ++g_uiTestFinished; };
    // -1 for both means no mission is being played, which is why the name queries answer
    // "Unknown".
    services.currentCampaignMission = [](int* c, int* m) { *c = *m = -1; };
    auto& steps = kestrel::ui::g_frontEndSteps;
    // Packs both zero-based numbers into the id, so an expected value shows which pair was asked
    // for: campaign 1, mission 2 gives 0xC000 + 16 + 2 = 0xC012.
    steps.campaignLevelId = [](int c, int m) { return static_cast<uint32_t>(0xC000 + c * 16 + m); };
    // Only campaign 1 has a name; the empty text of the others lets a test see what is shown for a
    // campaign without one.
    steps.campaignName = [](int c) { return c == 1 ? "Normandy" : ""; };
    steps.levelCount = [] { return 2; };
    steps.levelAt = [](int32_t i, kestrel::ui::FrontEndLevel* out) {
      // Out-of-range indexes leave *out untouched and report false, so the caller must check the
      // result before using the level.
      if (i < 0 || i >= 2) return false;
      *out = kUiTestLevels[i];
      return true;
    };
    g_uiTestLevelChange = 0;
    g_uiTestFinished = 0;
    g_uiTestOnShell = true;
    // Comes last, so the UI starts with the replaced hooks and the cleared settings already in
    // place.
    CUIManager::Initialize();
  }
  void TearDown() override {
    // The UI goes down first, while the hooks and settings it was started with are still attached.
    CUIManager::Shutdown();
    CUIManager::SetGameState(CUIManager::GS_BOOT);
    // These statics outlive the UI, and a later levelLoad without arguments would read whatever a
    // test left in them.
    CUIManager::s_campaign = CUIManager::s_mission = 1;
    kestrel::game::g_services = savedServices_;
    kestrel::ui::g_frontEndSteps = savedSteps_;
    // core_ is a member of the fixture and dies with it, so the global settings must stop pointing
    // at it here.
    g_GameSettings.AttachCoreSettings(saved_);
    g_cheats.Reset();
  }

  static void Command(const char* name, const char* arguments) { MovieCommandMaps::FSCommandHookup(name, arguments); }
  // Takes the query as the movies write it, the name with optional arguments after a colon. The
  // reply is a movie heap block that the caller owns, so it is copied and then freed; "(null)"
  // keeps a missing reply apart from an empty one.
  static std::string Query(const char* text) {
    char* reply = MovieCommandMaps::LoadVariablesHookup(text);
    std::string copy = reply != nullptr ? reply : "(null)";
    CVyxManager::VyxMemFree(reply);
    return copy;
  }
  static std::string Extern(const char* name) {
    char* reply = MovieCommandMaps::GetExternalVariableHookup(name);
    std::string copy = reply != nullptr ? reply : "(null)";
    CVyxManager::VyxMemFree(reply);
    return copy;
  }

  SCoreGameSettings core_;
  SCoreGameSettings* saved_ = nullptr;
  kestrel::game::Services savedServices_;
  kestrel::ui::FrontEndSteps savedSteps_;
};

TEST_F(UIManagerTest, RegistersEveryEntryByTheKeyOfItsName) {
  for (uint32_t key : kCommandKeys) EXPECT_TRUE(MovieCommandMaps::HasFSCommandHandler(key)) << std::hex << key;
  for (uint32_t key : kQueryKeys) EXPECT_TRUE(MovieCommandMaps::HasLoadVariablesHandler(key)) << std::hex << key;
  // Shutting down has to remove every entry again. TearDown calls Shutdown once more after this,
  // so it must also work on a UI that is already down.
  CUIManager::Shutdown();
  for (uint32_t key : kCommandKeys) EXPECT_FALSE(MovieCommandMaps::HasFSCommandHandler(key)) << std::hex << key;
  for (uint32_t key : kQueryKeys) EXPECT_FALSE(MovieCommandMaps::HasLoadVariablesHandler(key)) << std::hex << key;
}

TEST_F(UIManagerTest, StartScreensFollowTheState) {
  struct Case {
    int32_t state;
    bool multiplayer;
    const char* screen;
  };
  const Case cases[] = {
      {CUIManager::GS_NONE, false, "campmenu"},         {CUIManager::GS_BOOT, false, "boot"},
      {CUIManager::GS_CAMPAIGN_COMMUNIQUE, false, "campComm"}, {CUIManager::GS_PAUSE, false, "pauseSP"},
      {CUIManager::GS_PAUSE, true, "MP_Pause"},         {CUIManager::GS_MEMORY_CARD, false, "campmenu"},
      {CUIManager::GS_PAUSE_OPTIONS, false, "pauseOptions"}, {CUIManager::GS_AUTOSAVE_PROFILE, false, "autoSaveProfile"},
  };
  for (const Case& c : cases) {
    // One state can have two screens: GS_PAUSE gives "pauseSP" with this flag clear and "MP_Pause"
    // with it set.
    core_.mpGameFlags = c.multiplayer ? SCoreGameSettings::kMultiplayer : 0;
    CUIManager::SetGameState(c.state);
    EXPECT_STREQ(CUIManager::GetStartScreen(c.state), c.screen) << c.state;
  }
  core_.mpGameFlags = 0;
}

TEST_F(UIManagerTest, MoviesStayFrozenForTwentyEvaluationsAfterASaveState) {
  CUIManager::SetGameState(CUIManager::GS_MEMORY_CARD);
  EXPECT_TRUE(CUIManager::IsSafeToUpdateMovies());
  CUIManager::SetGameState(CUIManager::GS_CAMPAIGN_MENU);
  // Each call uses up one evaluation of the freeze, so the check is itself the counter: the first
  // kSaveStateFreeze calls answer false and the next one true. An extra call in between would
  // shift the result. The freeze starts on leaving the save state, not while in it.
  for (int i = 0; i < CUIManager::kSaveStateFreeze; ++i) EXPECT_FALSE(CUIManager::IsSafeToUpdateMovies()) << i;
  EXPECT_TRUE(CUIManager::IsSafeToUpdateMovies());
}

TEST_F(UIManagerTest, ButtonWordAndPointer) {
  SInputState state;
  state.buttons = kButtonA | kButtonPlus | kButtonPadLeft;
  state.analog[kAnalogStickX] = 255;  // pushed right
  state.analog[kAnalogStickY] = 255;  // pushed up
  const int32_t word = CUIManager::ButtonWord(&state);
  // The pad and the stick are merged without cancelling each other: left comes from the pad and
  // right from the stick, and both bits are set.
  EXPECT_EQ(word, CUIManager::UB_A | CUIManager::UB_PLUS | CUIManager::UB_LEFT | CUIManager::UB_RIGHT | CUIManager::UB_UP);
  state = SInputState{};
  // 128 is the stick's centre and must give no direction bits.
  state.analog[kAnalogStickX] = 128;
  state.analog[kAnalogStickY] = 128;
  EXPECT_EQ(CUIManager::ButtonWord(&state), 0);
  EXPECT_EQ(CUIManager::ButtonWord(nullptr), 0);

  const int32_t savedWidth = CScreen::m_sWidth;
  const int32_t savedHeight = CScreen::m_sHeight;
  CScreen::m_sWidth = 640;
  CScreen::m_sHeight = 480;
  int x = 0;
  int y = 0;
  // x is shifted as well as scaled: 0 lands on 107 and 1024 on 747, which is 640 apart, the screen
  // width set above. For y, an input as large as 2000 gives 480, the screen height.
  CUIManager::PointerToStage(0.0f, 0.0f, x, y);
  EXPECT_EQ(x, 107);
  EXPECT_EQ(y, 0);
  CUIManager::PointerToStage(1024.0f, 2000.0f, x, y);
  EXPECT_EQ(x, 747);
  EXPECT_EQ(y, 480);
  CScreen::m_sWidth = savedWidth;
  CScreen::m_sHeight = savedHeight;
}

TEST_F(UIManagerTest, DifficultyAndVolumes) {
  // The movies count difficulties from 1 and the settings from 0, so "3" is stored as 2.
  Command("setDifficulty", "3");
  EXPECT_EQ(g_GameSettings.GetDifficulty(), 2);
  EXPECT_EQ(g_GameSettings.GetProfileDifficulty(), 2);
  Command("setDifficulty", "5");  // kept, and still copied into the profile
  EXPECT_EQ(g_GameSettings.GetDifficulty(), 2);

  core_.profile.volumes[0] = 0.1f;
  Command("setAVOptions", "50,60,70,1,0,9");  // 6 items: nothing
  EXPECT_FLOAT_EQ(core_.profile.volumes[0], 0.1f);
  // The items are percentages in an order of their own: the first goes to volumes[1] and the third
  // to volumes[0]. The second belongs to volumes[2], and its -1 sets no volume.
  Command("setAVOptions", "50,-1,70,1,0,9,9");
  EXPECT_FLOAT_EQ(core_.profile.volumes[1], 0.5f);
  EXPECT_FLOAT_EQ(core_.profile.volumes[0], 0.7f);
  EXPECT_EQ(Query("avOptions"), "avOptions=50," + std::to_string(static_cast<int>(core_.profile.volumes[2] * 100.0f)) +
                                    ",70,1," + std::to_string(g_GameSettings.GetSoundModeValue()));
}

TEST_F(UIManagerTest, ButtonMapsTakeOnlyTheSlotsAndActionsThatExist) {
  // The first item picks the map, and each later item gives the action of one button slot. The
  // fifth slot holds action 4, so entry 7 gets that button's bit, 0x80; the thirteenth holds
  // action 1, so entry 4 gets 0x1. Actions are thus stored three entries further on.
  Command("setButtonMaps", "1,0,0,0,0,4,0,0,0,0,0,0,0,1,0,0,0");  // d-pad left fires, A jumps
  EXPECT_EQ(static_cast<uint16_t>(core_.profile.buttonArrays[1][7]), 0x80);
  EXPECT_EQ(static_cast<uint16_t>(core_.profile.buttonArrays[1][4]), 0x1);
  const SPlayerProfile before = core_.profile;
  // Maps 7 and -1 do not exist, so the whole profile must stay the same byte for byte.
  Command("setButtonMaps", "7,4,4,4");
  Command("setButtonMaps", "-1,4");
  EXPECT_EQ(std::memcmp(&before, &core_.profile, sizeof before), 0);
  Command("setButtonMaps", "0,0,0,0,0,99,4");  // action 99 is left out, action 4 kept
  EXPECT_EQ(static_cast<uint16_t>(core_.profile.buttonArrays[0][7]), 0x100);
}

TEST_F(UIManagerTest, CheatsAndTheirList) {
  g_cheats.flags[1] = 1;
  g_cheats.flags[3] = 1;
  Command("unlockCheat", "1");
  Command("activateCheat", "0,1");
  Command("activateCheat", "5,1");
  // The reply starts with the number of cheats, then gives a label and two numbers for each. Index
  // 5 lies outside this list of two, so the last command adds nothing.
  EXPECT_EQ(Query("getCheatsList"), "CheatsList=2,$SP_CheatGod,1,1,$SP_CheatAmmo,0,0");
}

TEST_F(UIManagerTest, LevelLaunchFromTheShellWaitsThenChangesLevel) {
  // Both numbers count from 1 in the movie, so "2,3" asks for campaign 1, mission 2.
  Command("levelLoad", "2,3");
  EXPECT_EQ(g_GameSettings.GetNextLevelCrc(), 0xC000u + 1 * 16 + 2);
  EXPECT_EQ(CUIManager::GetLevelChangeCountdown(), CUIManager::kLevelLaunchDelayMs);
  for (int frame = 0; frame < 46; ++frame) CUIManager::Update(1.0f);  // 46 x 16 ms = 736
  EXPECT_EQ(g_uiTestLevelChange, 0u);
  // The 47th update brings the total to 752 ms and uses up the delay, so the level is requested
  // now and not a frame earlier.
  CUIManager::Update(1.0f);
  EXPECT_EQ(g_uiTestLevelChange, 0xC000u + 1 * 16 + 2);

  g_uiTestLevelChange = 0;
  Command("levelLoad", "");  // the front end's current campaign and mission
  EXPECT_EQ(g_GameSettings.GetNextLevelCrc(), 0xC000u + 1 * 16 + 2);
}

TEST_F(UIManagerTest, QueriesAndExternVariables) {
  EXPECT_EQ(Query("getCampaignName:0"), "campaignName=Unknown");
  EXPECT_EQ(Query("getCampaignName:2"), "campaignName=Normandy");
  EXPECT_EQ(Query("getMissionName"), "missionName=Unknown");
  // A difficulty outside the known range is shown as "Green" rather than failing the query.
  core_.difficulty = 7;
  EXPECT_EQ(Query("missionInfo"), "campaign=Unknown&mission=Unknown&difficulty=Green");
  EXPECT_EQ(Query("getString"), "stringValue=");
  // An id must start with "$": without it the value is empty, while a well-formed id that is not
  // found answers "none".
  EXPECT_EQ(Query("getString:noDollar"), "stringValue=");
  EXPECT_EQ(Query("getString:$NoSuchStringId"), "stringValue=none");

  MovieCommandMaps::SetExternalVariableHookup("campaign", "3");
  EXPECT_EQ(Extern("campaign"), "3");
  g_uiTestOnShell = false;  // inside a level the movies may not change it
  MovieCommandMaps::SetExternalVariableHookup("campaign", "4");
  EXPECT_EQ(Extern("campaign"), "3");
  EXPECT_EQ(Extern("gPlatform"), "NGC");
}

TEST_F(UIManagerTest, LevelHandlerListsLaunchesAndRestarts) {
  // The comma in "Sword, Beach" comes back as a dash, otherwise the movie would count three
  // levels.
  EXPECT_EQ(Query("levelNames"), "levelNames=Sword- Beach,Town");
  EXPECT_EQ(Query("levelTypes"), "levelTypes=1,3");
  // Without an argument the first level is launched, and here the change is requested at once,
  // with no countdown.
  Command("levelLoadLevel", "");
  EXPECT_EQ(g_uiTestLevelChange, 0x1111u);
  g_uiTestLevelChange = 0;
  Command("levelLoadLevel", "5");
  Command("levelLoadLevel", "-1");
  EXPECT_EQ(g_uiTestLevelChange, 0u);
  // A restart finishes the level through finishLevel and requests no level change; quitting
  // requests the shell level instead.
  Command("levelRestartLevel", "");
  EXPECT_EQ(g_uiTestFinished, 1);
  EXPECT_EQ(g_uiTestLevelChange, 0u);
  Command("levelQuitLevel", "");
  EXPECT_EQ(g_uiTestLevelChange, kestrel::game::kShellLevelCrc);
}

TEST_F(UIManagerTest, MovieNamesThatClimbOutOfTheFolderAreRefused) {
  // A name with ".." could lead out of the movie folder. It is refused with either kind of slash,
  // and the null player shows that nothing was opened.
  Command("openMovie", "../../etc/passwd,done,true");
  EXPECT_EQ(CUIManager::s_pMoviePlayer, nullptr);
  Command("openMovie", "AttrLoop,done");  // two items: nothing
  EXPECT_EQ(CUIManager::s_pMoviePlayer, nullptr);
  Command("playMovie", "..\\x");  // refused before any player is made
  Command("closeMovie", "");
  EXPECT_EQ(CUIManager::s_pMoviePlayer, nullptr);
}

// Bad items from movie data: each refused command is reported with its name and its
// argument text, and changes neither the settings, the cheats nor the UI's flags.
TEST_F(UIManagerTest, CommandsWithMissingExtraOrOutOfRangeItemsAreRefusedAndReported) {
  // Rows break the rule on the number of items (levelLoad takes exactly two) or on their range
  // (setLanguage with 11 or -1). Commands that take no arguments refuse any text, as closeMovie
  // does with "now".
  const struct Case {
    const char* command;
    const char* arguments;
  } cases[] = {
      {"setDifficulty", ""},          {"setDifficulty", "2,3"},         {"levelLoad", "2"},
      {"levelLoad", "2,3,4"},         {"playSound", ""},                {"fadeMusic", "0.5"},
      {"fadeMusic", "0.5,-20"},       {"setAVOptions", "50,60,70,1,0,9"}, {"setGameSettings", "1,2,3"},
      {"setGameSettings", "1,300,0,0,0,0,50,50,0,0"},                   {"setAudioVolume", "50,60"},
      {"setLanguage", "11"},          {"setLanguage", "-1"},            {"unlockCheat", "2"},
      {"activateCheat", "1"},         {"activateCheat", "5,1"},         {"openMovie", "a,b"},
      {"closeMovie", "now"},          {"setLockOnNextCntlrPushX", "1,1"}, {"setButtonMaps", ""},
      {"setButtonMaps", "0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"},          {"setGestureOptions", "1,1,1"},
      {"setGestureOptions", "0,1,1,1,0,1,1,250"},                       {"setCtrlDisconnectPause", ""},
      {"setScreenDimEnabled", "1,2"}, {"stopMusic", "x"},               {"startPtrCalib", "1"},
      {"playMusicEvent", ""},         {"HBM_SetIconMode", "1"},         {"unlockSPController", "0"},
  };
  g_cheats.flags[1] = 1;
  g_cheats.flags[3] = 1;
  const bool wasOn = (PRINT_channel(PRINT_CHANNEL_SYSTEM).flags & PRINT_ENABLED) != 0;
  // The refusals are printed on this channel; with it off, the captured output would be empty and
  // every row would fail. Its earlier state is put back after the loop.
  PRINT_setchannelstate(PRINT_CHANNEL_SYSTEM, true);
  for (const Case& c : cases) {
    // The snapshots are taken anew for each row, so a change is blamed on the command that made it
    // and not on an earlier one.
    const SCoreGameSettings before = core_;
    const SCheatFlags cheats = g_cheats;
    const uint32_t nextLevel = g_GameSettings.GetNextLevelCrc();
    const bool lockOnA = CUIManager::s_bLockPortOnNextCntlrPushX;
    const bool disconnectPause = CPauseMenu::sm_bPauseCtrlDisconnect;
    const bool dimming = CUIManager::s_screenDimEnabled;
    const CHomeMenu::Mode homeMode = CHomeMenu::GetInstance()->GetMode();
    testing::internal::CaptureStdout();
    Command(c.command, c.arguments);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find(std::string(c.command) + " refuses"), std::string::npos) << c.command << " " << c.arguments;
    EXPECT_EQ(std::memcmp(&before, &core_, sizeof before), 0) << c.command << " " << c.arguments;
    EXPECT_EQ(std::memcmp(&cheats, &g_cheats, sizeof cheats), 0) << c.command << " " << c.arguments;
    EXPECT_EQ(g_GameSettings.GetNextLevelCrc(), nextLevel) << c.command;
    // -1 means no countdown is running, so a refused levelLoad has not started a launch.
    EXPECT_EQ(CUIManager::GetLevelChangeCountdown(), -1) << c.command;
    EXPECT_EQ(CUIManager::s_bLockPortOnNextCntlrPushX, lockOnA) << c.command;
    EXPECT_EQ(CPauseMenu::sm_bPauseCtrlDisconnect, disconnectPause) << c.command;
    EXPECT_EQ(CUIManager::s_screenDimEnabled, dimming) << c.command;
    EXPECT_EQ(CHomeMenu::GetInstance()->GetMode(), homeMode) << c.command;
    EXPECT_EQ(CUIManager::s_pMoviePlayer, nullptr) << c.command;
  }
  PRINT_setchannelstate(PRINT_CHANNEL_SYSTEM, wasOn);
}

TEST_F(UIManagerTest, ControllerAndGestureOptionsAreReadBackAsSet) {
  core_.profile.controllerOptions.analogSensitivity = 0.3f;
  // -1 leaves an item as it is: the seventh keeps the sensitivity of 0.3 set above and reads back
  // as 30. The first item reads back as 1 although 0 was sent.
  Command("setGameSettings", "0,-1,1,0,1,1,-1,40,1,1");
  EXPECT_EQ(Query("gameSettings"), "gameSettings=1,0,1,0,1,1,30,40,1,1");
  Command("setGameSettings", "1,-1,0,1,0,0,75,20,0,0");
  EXPECT_EQ(Query("gameSettings"), "gameSettings=1,0,0,1,0,0,75,20,0,0");

  // The first and fifth items read back as 0 even when 9 is sent; the other six come back as
  // given.
  Command("setGestureOptions", "9,1,0,1,9,0,1,80");
  EXPECT_EQ(Query("getGestureOptions"), "getGestureOptions=0,1,0,1,0,0,1,80");
  Command("setGestureOptions", "0,0,1,0,0,1,0,25");
  EXPECT_EQ(Query("getGestureOptions"), "getGestureOptions=0,0,1,0,0,1,0,25");
}

TEST_F(UIManagerTest, LevelQueriesWithoutALevelOrAPlayerAnswerNoValue) {
  // With nothing to report, a reply still carries its variable names with empty values, and the
  // frame number is 0 when no movie is open.
  const struct Case {
    const char* query;
    const char* reply;
  } cases[] = {
      {"ptrCalibState", "ptrCalibState="},
      {"getOpenMovieFrame", "openMovieFrame=0"},
      {"missionObjectives", "missionObjectives="},
      {"missionObjectives:1:0", "missionObjectives="},
      {"missionObjectives:2:1", "missionObjectives="},
      {"mapInfo", "playerPos=&playerDir="},
      {"getButtonActions:5", "getButtonActions="},
  };
  for (const Case& c : cases) EXPECT_EQ(Query(c.query), c.reply) << c.query;
  EXPECT_EQ(CUIManager::UIManagerStringTableLookup(0x87DAF62E), std::string("zzz Stand/Crouch/Prone"));
  EXPECT_EQ(CUIManager::UIManagerStringTableLookup(0x12345678), std::string("zzz Not Found"));
}

TEST_F(UIManagerTest, TheMapHeadingOfADirection) {
  // The heading is 0 along -y and grows towards +x, within a full turn: -x gives 270, not -90.
  const struct Case {
    CVector3 forward;
    float degrees;
  } cases[] = {{{0.0f, 1.0f, 0.0f}, 180.0f}, {{1.0f, 0.0f, 0.0f}, 90.0f}, {{-1.0f, 0.0f, 0.0f}, 270.0f},
               {{0.0f, -1.0f, 0.0f}, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(CUIManager::MapDirectionDegrees(c.forward), c.degrees, 0.001f) << c.forward.x << "," << c.forward.y;
  }
}

TEST_F(UIManagerTest, LevelObjectivesListEveryObjectiveOfTheLevel) {
  g_uiTestOnShell = false;
  PlayerObjectives& objectives = *PlayerObjectives::Instance();
  // The objectives are a single shared instance, so they are emptied before the test and again
  // after it.
  objectives.Reset();
  objectives.AddObjective(1, "Take the bridge", false, true, true, 0, true, false, CVector3(10.0f, 20.0f, 0.0f));
  objectives.AddObjective(2, "Hold", false, false, false, 0, false, false, CVector3(-5.0f, 7.0f, 0.0f));
  // The first four lists run in parallel, with positions flattened to x,y pairs and z dropped:
  // 10,20 then -5,7. After the count, each objective is repeated as an entry of its own that
  // begins with its position and name.
  EXPECT_EQ(Query("levelObjectives"),
            "objectiveStatus=2,0&objectiveName=Take the bridge,Hold&objectiveType=1,2&objectivePos=10,20,-5,7"
            "&numObjectives=2&objective1=10,20,Take the bridge,1,2,0,0&objective2=-5,7,Hold,2,0,0,0");
  objectives.Reset();
}

}  // namespace
}  // namespace ui_manager_test
