// The front end's load/save commands and queries, sent as a movie sends them through
// the movies' command maps, over a stand-in manager: which job a command starts and
// with what, the answers given at once, and how a result comes back to the settings
// and the movie.

#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <string>
#include <vector>

#include "core/VOP.h"
#include "game/CGameSettings.h"
#include "game/Services.h"
#include "savedata/StorageMessages.h"
#include "ui/CUIManager.h"
#include "ui/frontend/CVyxManager.h"
#include "ui/frontend/MovieCommandMaps.h"
#include "ui/frontend/UILoadSaveHandler.h"

namespace {

using Items = CUILoadSaveHandler::Items;

// The stand-in manager: records the job started; its result is handed back by the test.
struct StandInManager {
  // The job hooks only record, and leave this flag alone. A true value after a command therefore
  // shows that the handler itself raised it through setBusy.
  bool busy = false;
  std::string job;
  // Serves both directions: a save job copies the profile it was given into it, and the profile
  // hook hands it back as the manager's result. A test can edit it between the command and Finish
  // to play what the manager read or wrote.
  SPlayerProfile profile;
  LoadSaveJobs::ResultCallback callback = nullptr;
  std::string callbackName;
  StorageMessages messages;
};
StandInManager* g_standIn = nullptr;
std::vector<std::string> g_movieCalls;

// Puts one blank before each argument, so an empty argument still shows, as a trailing blank in
// the recorded call.
void RecordMovieCall(const char* function, const Items& arguments) {
  std::string call = function;
  for (const std::string& argument : arguments) call += " " + argument;
  g_movieCalls.push_back(call);
}

// Common end of the five job hooks. The callback's name is copied into a string, so Finish can
// pass it back even if the caller's buffer is gone by then.
void Started(const char* job, const char* name, LoadSaveJobs::ResultCallback callback) {
  g_standIn->job = job;
  g_standIn->callbackName = name;
  g_standIn->callback = callback;
}

class LoadSaveHandler : public testing::Test {
 protected:
  void SetUp() override {
    // Reply texts live in the movie heap, which the game makes at start-up.
    VOP_startmemory();
    // Made only while no memory class is set, so that a later test in the same program does not
    // set up the heap a second time.
    if (CVyxManager::ms_iVyxMemClass == 0) {
      ASSERT_TRUE(CVyxManager::SetupSpecificVyxHeap(nullptr, 0));
    }
    savedCore_ = g_GameSettings.GetCoreSettings();
    // core_ is declared without an initializer, so its plain fields could hold leftovers. The
    // zeroing must come before TotalReset below, or it would wipe the defaults that call sets.
    std::memset(static_cast<void*>(&core_), 0, sizeof core_);
    g_GameSettings.AttachCoreSettings(&core_);
    core_.profile.TotalReset();
    g_GameSettings.SetSaveMemoryReady(true);
    g_GameSettings.SetProfileInUse(false);
    savedJobs_ = g_loadSaveJobs;
    g_standIn = &standIn_;
    g_movieCalls.clear();
    LoadSaveJobs& jobs = g_loadSaveJobs;
    // Starts from an empty table, so that a hook installed earlier cannot run a real job; whatever
    // is not assigned below keeps its default.
    jobs = LoadSaveJobs{};
    jobs.isBusy = [] { return g_standIn->busy; };
    jobs.setBusy = [](bool busy) { g_standIn->busy = busy; };
    jobs.startUp = [](bool, const char* name, LoadSaveJobs::ResultCallback callback) { Started("start", name, callback); };
    // Copies the profile when the job starts, so the tests see what was sent at that moment. The
    // autosave flag shows only in the recorded word, "autosave" or "save".
    jobs.saveProfile = [](const SPlayerProfile& profile, bool autosave, const char* name,
                          LoadSaveJobs::ResultCallback callback) {
      g_standIn->profile = profile;
      Started(autosave ? "autosave" : "save", name, callback);
    };
    jobs.loadProfile = [](const char* file, uint32_t, const char* name, LoadSaveJobs::ResultCallback callback) {
      Started((std::string("load ") + file).c_str(), name, callback);
    };
    jobs.deleteProfile = [](const char* file, uint32_t, const char* name, LoadSaveJobs::ResultCallback callback) {
      Started((std::string("delete ") + file).c_str(), name, callback);
    };
    // The maximum arrives as a 16-bit number and is written into the job's text, so a test can see
    // how the handler limited a larger request.
    jobs.scanProfiles = [](int16_t maximum, bool quiet, const char* name, LoadSaveJobs::ResultCallback callback) {
      Started(("scan " + std::to_string(maximum) + (quiet ? " quiet" : " visible")).c_str(), name, callback);
    };
    // Returns the state it replaces. The handler needs it to put the menu's state back through
    // setGameState when the job ends.
    jobs.enterMemoryCardState = [] {
      const int32_t previous = CUIManager::GetGameState();
      CUIManager::SetGameState(CUIManager::GS_MEMORY_CARD);
      return previous;
    };
    jobs.inMemoryCardState = [] { return CUIManager::GetGameState() == CUIManager::GS_MEMORY_CARD; };
    jobs.setGameState = [](int32_t state) { CUIManager::SetGameState(state); };
    jobs.setMemoryCardStartup = [](bool running) { CUIManager::s_bMemoryCardStarup = running; };
    // Every campaign cell a mission, but the last campaign's, which the front end holds.
    jobs.levelId = [](int campaign, int mission) -> uint32_t {
      // Gives each other cell its own nonzero id as long as a campaign has at most ten missions:
      // campaign 0, mission 0 is 1, and campaign 3, mission 2 is 33.
      return campaign == 4 ? kestrel::game::kShellLevelCrc : static_cast<uint32_t>(campaign * 10 + mission + 1);
    };
    jobs.profile = []() -> const SPlayerProfile* { return &g_standIn->profile; };
    jobs.fileName = []() -> const char* { return "SLOT1"; };
    jobs.messages = []() -> StorageMessages* { return &g_standIn->messages; };
    CUILoadSaveHandler::SetMovieFunction(RecordMovieCall);
    CUILoadSaveHandler::Initialize();
    // The state each finished job is expected to restore. It is set last, and differs from
    // GS_MEMORY_CARD so that both the change and the return can be seen.
    CUIManager::SetGameState(CUIManager::GS_CAMPAIGN_MENU);
  }
  void TearDown() override {
    CUILoadSaveHandler::Shutdown();
    CUILoadSaveHandler::SetMovieFunction(nullptr);
    CUILoadSaveHandler::SetMiniProfileNamer(nullptr);
    CUIManager::Shutdown();
    g_loadSaveJobs = savedJobs_;
    g_GameSettings.SetSaveMemoryReady(false);
    g_GameSettings.SetSavePending(false);
    g_GameSettings.AttachCoreSettings(savedCore_);
  }
  static void Command(const char* name, const char* arguments) { MovieCommandMaps::FSCommandHookup(name, arguments); }
  // The reply is a block of the movie heap that the caller must free, so its text is copied out
  // first. A null reply becomes "(null)", which a failed comparison can print.
  static std::string Query(const char* text) {
    char* reply = MovieCommandMaps::LoadVariablesHookup(text);
    std::string copy = reply != nullptr ? reply : "(null)";
    CVyxManager::VyxMemFree(reply);
    return copy;
  }
  // The manager's job ends with `result` (its callback, as the manager's Update calls it).
  void Finish(const char* result) {
    // A failed ASSERT leaves only this function, not the calling test. The callback is not cleared
    // after use, so this catches a test where no job ever started, not a second Finish for the
    // same job.
    ASSERT_NE(standIn_.callback, nullptr);
    // Cleared before the callback, so the handler takes the result with the manager already free,
    // and the next command is not dropped as busy.
    standIn_.busy = false;
    standIn_.callback(standIn_.callbackName.c_str(), result);
  }

  SCoreGameSettings core_;
  SCoreGameSettings* savedCore_ = nullptr;
  LoadSaveJobs savedJobs_;
  StandInManager standIn_;
};

TEST_F(LoadSaveHandler, TheUIManagersStartUpRegistersEveryEntryByTheKeyOfItsName) {
  // The keys are written out as numbers instead of being computed from the names, so a change to a
  // command's spelling or to the way keys are made fails here.
  constexpr uint32_t kCommandKeys[] = {0x0834B5B5, 0x5FBB23B3, 0xD1F3B6F5, 0x0254BDFE, 0xA52A26E2,
                                       0xF9F03348, 0xF568FA00, 0xEEB529FA, 0x57651BAD, 0x35D72336,
                                       0xA8BC846B, 0x89986AD3, 0xFF961FF4, 0x57DA2943};
  constexpr uint32_t kQueryKeys[] = {0xFBDDD985, 0x30A6CF0D, 0xC2B91BEC};
  // SetUp has already registered the handler's entries. They are removed first, so that finding
  // them again proves CUIManager::Initialize registers them.
  CUILoadSaveHandler::Shutdown();
  for (uint32_t key : kCommandKeys) EXPECT_FALSE(MovieCommandMaps::HasFSCommandHandler(key)) << std::hex << key;
  CUIManager::Initialize();
  for (uint32_t key : kCommandKeys) EXPECT_TRUE(MovieCommandMaps::HasFSCommandHandler(key)) << std::hex << key;
  for (uint32_t key : kQueryKeys) EXPECT_TRUE(MovieCommandMaps::HasLoadVariablesHandler(key)) << std::hex << key;
  CUIManager::Shutdown();
  for (uint32_t key : kCommandKeys) EXPECT_FALSE(MovieCommandMaps::HasFSCommandHandler(key)) << std::hex << key;
  for (uint32_t key : kQueryKeys) EXPECT_FALSE(MovieCommandMaps::HasLoadVariablesHandler(key)) << std::hex << key;
}

TEST_F(LoadSaveHandler, EachCommandStartsItsJobWithItsItems) {
  // Any nonzero value would do; it makes the check for 0 after the loop show a real change.
  core_.profile.deviceIndex = 7;
  // The autosave rows need savePending, since without it the command answers at once and starts
  // nothing. Their second item then picks the kind of save: 1 gives "autosave", 0 a plain "save".
  // A scan for 70000 profiles is cut to 32767, the largest 16-bit signed number.
  const struct {
    const char* command;
    const char* arguments;
    bool savePending;
    const char* job;
  } cases[] = {
      {"saveSinglePlayerProfile", "onSave", false, "save"},
      {"autosaveSinglePlayerProfile", "onAuto,1", true, "autosave"},
      {"autosaveSinglePlayerProfile", "onAuto,0", true, "save"},
      {"loadSinglePlayerProfile", "onLoad,Pvt Lee", false, "load Pvt Lee"},
      {"deletePlayerProfile", "onDelete,SLOT2", false, "delete SLOT2"},
      {"scanForProfiles", "onScan,4,false", false, "scan 4 visible"},
      {"scanForProfiles", "onScan,70000,true", false, "scan 32767 quiet"},
      {"startMemoryCardOnInteractive", "onStart", false, "start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.arguments);
    // Without this, a row expecting the same job as the row before would pass even if its command
    // did nothing.
    standIn_.job.clear();
    g_GameSettings.SetSavePending(c.savePending);
    Command(c.command, c.arguments);
    EXPECT_EQ(standIn_.job, c.job);
    EXPECT_TRUE(standIn_.busy);
    EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_MEMORY_CARD);
    // A result no job gives on purpose: the previous state must come back whatever the outcome
    // was.
    Finish("whatever");
    EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_CAMPAIGN_MENU);
    EXPECT_EQ(CUILoadSaveHandler::m_ePreviousState, 0);
  }
  EXPECT_EQ(core_.profile.deviceIndex, 0u);  // the default device's, as saved
}

TEST_F(LoadSaveHandler, QueriesWithNothingToShow) {
  EXPECT_EQ(Query("memcardMsgInfo"), "memcardMsgID=0&memcardOptionID=-1");
  EXPECT_EQ(Query("levelsCompletedInfo"), "levelsCompletedInfo=");
  EXPECT_EQ(Query("profileFileName"), "profileFileName=");
}

TEST_F(LoadSaveHandler, CommandsWithoutAReadySaveMemoryOrTheirItemsAnswerAtOnce) {
  g_GameSettings.SetSaveMemoryReady(false);
  // An answer ending in a blank has an empty last argument: "onCreate save_nothing " is the
  // function, the result and an empty name. The load is answered "true" although nothing was
  // loaded.
  const struct {
    const char* command;
    const char* arguments;
    const char* answer;
  } cases[] = {
      {"saveSinglePlayerProfile", "onSave", "onSave save_nothing"},
      {"createSinglePlayerProfile", "onCreate,Al", "onCreate save_nothing "},
      {"loadSinglePlayerProfile", "onLoad", "onLoad true "},
      {"scanForProfiles", "onScan,0,true", "onScan scan_no_profile_info"},
      {"scanForProfiles", "onScan,4", "onScan scan_no_profile_info"},
      {"deletePlayerProfile", "onDelete", "onDelete delete_nothing"},
      {"autosaveSinglePlayerProfile", "onAuto,1", "onAuto save_nothing"},  // no end-of-level save due
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    g_movieCalls.clear();
    Command(c.command, c.arguments);
    // Comparing the whole list also proves that the movie is called exactly once.
    EXPECT_EQ(g_movieCalls, std::vector<std::string>{c.answer});
    EXPECT_FALSE(standIn_.busy);
    EXPECT_EQ(standIn_.job, "");
    EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_CAMPAIGN_MENU);
  }
}

TEST_F(LoadSaveHandler, AStartUpMakesTheSaveMemoryReadyAndRestoresTheState) {
  g_GameSettings.SetSaveMemoryReady(false);
  Command("startMemoryCard", "onStart");
  EXPECT_EQ(standIn_.job, "start");
  EXPECT_TRUE(standIn_.busy);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_MEMORY_CARD);
  EXPECT_TRUE(CUIManager::s_bMemoryCardStarup);
  Command("saveSinglePlayerProfile", "onSave");  // busy: dropped
  EXPECT_EQ(standIn_.job, "start");
  Finish("true");
  EXPECT_TRUE(g_GameSettings.IsSaveMemoryReady());
  EXPECT_FALSE(CUIManager::s_bMemoryCardStarup);
  EXPECT_EQ(CUIManager::GetGameState(), CUIManager::GS_CAMPAIGN_MENU);
  // One entry only: the save sent while the start-up ran was neither started nor answered later.
  EXPECT_EQ(g_movieCalls, std::vector<std::string>{"onStart true"});
}

TEST_F(LoadSaveHandler, ANewProfileKeepsEightCharactersAndBecomesTheSettingsOnceSaved) {
  Command("createSinglePlayerProfile", "onCreate,Abcdefghijkl");
  ASSERT_EQ(standIn_.job, "save");
  EXPECT_STREQ(standIn_.profile.saveName, "Abcdefgh");
  // Changed in the manager's copy after the save began. Finding it in the settings afterwards
  // shows that they are filled from the manager's profile when the job ends, not from one the
  // handler kept.
  standIn_.profile.volumes[1] = 0.125f;
  Finish("save_success");
  EXPECT_STREQ(core_.profile.saveName, "Abcdefgh");
  EXPECT_FLOAT_EQ(core_.profile.volumes[1], 0.125f);
  EXPECT_TRUE(g_GameSettings.IsProfileInUse());
  EXPECT_EQ(g_movieCalls, std::vector<std::string>{"onCreate save_success Abcdefgh"});

  // With exactly two items the slot command makes a profile without a name.
  Command("createProfileInSelectedSlot", "onCreate,Bob");
  EXPECT_STREQ(standIn_.profile.saveName, "");
}

TEST_F(LoadSaveHandler, ALoadedProfileReplacesTheSettingsOnlyWhenItLoaded) {
  Command("loadSinglePlayerProfile", "onLoad,SLOT1");
  EXPECT_EQ(standIn_.job, "load SLOT1");
  // The load hook never touches the profile, so this name stays in the manager for both loads and
  // only the result decides whether it reaches the settings.
  std::strcpy(standIn_.profile.saveName, "Dee");
  Finish("false");
  EXPECT_STRNE(core_.profile.saveName, "Dee");
  Command("loadSinglePlayerProfile", "onLoad,SLOT1");
  Finish("true");
  EXPECT_STREQ(core_.profile.saveName, "Dee");
  EXPECT_EQ(g_movieCalls, (std::vector<std::string>{"onLoad false SLOT1", "onLoad true SLOT1"}));
  EXPECT_EQ(Query("profileFileName"), "profileFileName=Dee");
}

// A player's name reaches the movie whatever it holds: escaped as "%" and two hex
// digits, which the movie player turns back into the byte, it stays one variable.
TEST_F(LoadSaveHandler, TheProfileNameIsEscapedInTheMoviesReply) {
  // "&", "=" and "," would split the reply, and "%" would start a false escape, so all are
  // escaped; a blank passes as it is. The tab, byte 9, shows that the leading zero is kept: "%09".
  const struct {
    const char* name;
    const char* reply;
  } cases[] = {
      {"Pvt Lee", "profileFileName=Pvt Lee"},
      {"a&b=c,d", "profileFileName=a%26b%3Dc%2Cd"},
      {"50%+1", "profileFileName=50%25%2B1"},
      {"tab\tX", "profileFileName=tab%09X"},
  };
  for (const auto& c : cases) {
    // strcpy stops at the terminator, so a shorter name would leave the tail of the previous one
    // in the array.
    std::memset(core_.profile.saveName, 0, sizeof core_.profile.saveName);
    std::strcpy(core_.profile.saveName, c.name);
    EXPECT_EQ(Query("profileFileName"), c.reply);
  }
}

TEST_F(LoadSaveHandler, AnAnswerOutsideTheShownOptionsIsIgnored) {
  Command("deletePlayerProfile", "onDelete,SLOT1");
  StorageMessages& messages = standIn_.messages;
  Veskmc::Message::DetailInfo::Trc question;
  question.textId = 18;
  // Two options make 0 and 1 the valid answers, so 2 is the first one out of range. The reply to
  // the movie likewise gives 0,1 and not the ids 12 and 20.
  question.optionCount = 2;
  question.optionIds[0] = 12;
  question.optionIds[1] = 20;
  messages.PushTRCMsg(question);
  ASSERT_TRUE(messages.PopTRCMsg());
  // Nothing draws the message here, so the flag is raised by hand before the movie's query and
  // answers.
  messages.messageDrawn.store(true);
  EXPECT_EQ(Query("memcardMsgInfo"), "memcardMsgID=18&memcardOptionID=0,1");
  Command("respondToMemcardMsg", "18,2");  // the option count
  EXPECT_FALSE(messages.IsReplyAvailable());
  Command("respondToMemcardMsg", "18,1");
  EXPECT_TRUE(messages.IsReplyAvailable());
}

TEST_F(LoadSaveHandler, CheatProfilesAreCompleteAtTheirDifficulty) {
  const struct {
    const char* choice;
    int32_t difficulty;
  } cases[] = {{"3", 3}, {"4", 2}, {"2", 1}, {"9", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Command("createCheatProfile", c.choice);
    EXPECT_EQ(static_cast<int32_t>(core_.profile.difficulty), c.difficulty);
    EXPECT_EQ(static_cast<int32_t>(core_.difficulty), c.difficulty);
    EXPECT_EQ(core_.profile.finishedLevels[0].completed, 1);
  }
  const std::string reply = Query("levelsCompletedInfo");
  // rfind from position 0 can match only at the very start, so this tests the prefix. Campaigns
  // and missions are counted from one in the reply.
  EXPECT_EQ(reply.rfind("levelsCompletedInfo=1:1:1,1:2:1,", 0), 0u) << reply;
  EXPECT_EQ(reply.substr(reply.size() - 6), ",4:5:1") << reply;  // campaign 4's cells are the front end's
  // The levels lie in one array, five to a campaign and counted from zero: 3 * 5 + 2 = 17.
  EXPECT_EQ(core_.profile.finishedLevels[17].medals, MEDAL_ENTRY_UNUSED);  // campaign 3, mission 2
}

// Every way of making a profile gives its mini-profiles their names through the namer
// the UI manager sets (the multiplayer menus' names from the string tables).
TEST_F(LoadSaveHandler, EveryNewProfileHasItsMiniProfilesNamed) {
  CUILoadSaveHandler::SetMiniProfileNamer([](SPlayerProfile& profile) {
    for (SMiniProfile& mini : profile.miniProfiles) std::strcpy(mini.name, "Named");
  });
  const struct {
    const char* command;
    const char* arguments;
    bool saved;  // the profile made goes to the save job, else into the settings
  } cases[] = {{"createSinglePlayerProfile", "onCreate,Al", true},
               {"createProfileInSelectedSlot", "onCreate,Bo,1", true},
               {"createCheatProfile", "2", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Both places a profile can land are cleared, so a name left by the row before cannot pass for
    // this row's.
    standIn_.profile = SPlayerProfile{};
    core_.profile.TotalReset();
    Command(c.command, c.arguments);
    const SPlayerProfile& made = c.saved ? standIn_.profile : core_.profile;
    EXPECT_STREQ(made.miniProfiles[0].name, "Named");
    // The first and the last entry are checked, so a namer given only part of the array would
    // show.
    EXPECT_STREQ(made.miniProfiles[SPlayerProfile::kMiniProfiles - 1].name, "Named");
    // Ends the save so that the next row's command is not dropped as busy. The cheat command
    // starts no job, and Finish would then call the callback of an earlier row.
    if (c.saved) Finish("save_success");
  }
}

}  // namespace
