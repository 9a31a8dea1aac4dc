// The settings object's boot: a cold boot's fresh core block, the product variant
// and language, localised file names, game.cfg's multiplayer quick start, the
// version file and the stored sound mode.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SMapCycleRecord.h"
#include "game/Services.h"
#include "platform/host/HostOptions.h"
#include "platform/os/OSRestart.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/PrintChannelOn.h"
#include "tests/support/SavedHooks.h"

namespace {

using kestrel::game::CurrentLevelInfo;
using kestrel::game::g_services;

// The currentLevel hook set in SetUp reads these two at each call, so a test can change the level
// after Init and the next query sees it. SetUp clears only g_haveLevel; g_level keeps its last
// value, and a test that needs a level sets both.
CurrentLevelInfo g_level;
bool g_haveLevel = false;

// The settings object and the loader outlive a test, so both are reset around each one. A test
// first writes its files and sets the level and console language, then calls Init itself, and only
// after that looks at Core().
class GameSettingsBoot : public testing::Test {
 protected:
  void SetUp() override {
    // Init has to meet no earlier loader instance. This also matters in the table tests, which
    // call SetUp again for each case.
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);  // a cold boot
    g_haveLevel = false;
    // The level is copied out even when the answer is false, so a caller must go by the return
    // value and not by the contents of info.
    g_services.currentLevel = [](CurrentLevelInfo* info) {
      *info = g_level;
      return g_haveLevel;
    };
    // The attached core block is the loader's game data, and that loader was destroyed above.
    // Detaching leaves no pointer into it until Init attaches the new block.
    g_GameSettings.AttachCoreSettings(nullptr);
  }
  void TearDown() override {
    // options_ was copied when the fixture was built, before the test body ran, so this undoes
    // whatever SetConsoleLanguage did.
    kestrel::host::SetHostOptions(options_);
    g_GameSettings.AttachCoreSettings(nullptr);
    QorLoaderRvl::DestroyInstanceForTests();
  }
  void SetConsoleLanguage(int language) {
    // Starts from the saved options rather than the current ones, so repeated calls in a case loop
    // differ in the language alone.
    kestrel::host::HostOptions options = options_;
    options.language = language;
    kestrel::host::SetHostOptions(options);
  }
  // Dereferences without a check. SetUp leaves the pointer null, so this is valid only once Init
  // has attached a block.
  SCoreGameSettings& Core() { return *g_GameSettings.GetCoreSettings(); }

  kestrel::test::TestDisc disc_;
  kestrel::host::HostOptions options_ = kestrel::host::GetHostOptions();
  kestrel::test::SavedHooks<kestrel::game::Services> hooks_{g_services};
};

TEST_F(GameSettingsBoot, ColdBootGivesAFreshBlock) {
  g_GameSettings.Init();
  SCoreGameSettings& core = Core();
  // The settings work directly on the loader's memory, not on a copy: what is written through
  // Core() is written to the game data.
  EXPECT_EQ(static_cast<void*>(&core), QorLoader::GameData());
  EXPECT_EQ(core.language, CGameSettings::LANGUAGE_US);  // no game.cfg: SKU "us"
  EXPECT_STREQ(core.profile.saveName, "DEFAULT");
  EXPECT_EQ(core.profile.deviceIndex, SPlayerProfile::kNoDevice);
  // The raw field and the getter differ on a fresh block: -1 is stored, and GetDifficulty answers
  // 1 for it.
  EXPECT_EQ(core.difficulty, -1);
  EXPECT_EQ(g_GameSettings.GetDifficulty(), 1);
  EXPECT_EQ(core.resetWord, 2u);
  EXPECT_EQ(core.lockedPort, SCoreGameSettings::kNoLockedPort);
  EXPECT_EQ(core.currentLevel.campaign, -1);
  // Default names count from 1 while the array counts from 0, hence 8 for index 7.
  EXPECT_STREQ(core.profile.miniProfiles[7].name, "Gamer 8");
  EXPECT_FLOAT_EQ(core.profile.controllerOptions.analogSensitivity, 0.3f);
  EXPECT_EQ(core.profile.buttonArrays[0][4], 0x4000);
  EXPECT_EQ(core.profile.buttonArrays[1][16], 0x2000);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(core.mpPlayers[i].profileIndex, i);
    EXPECT_EQ(core.mpPlayers[i].skin, SMPPlayerSlot::kDefaultSkin);
    EXPECT_EQ(core.mpPlayers[i].controllerId, i);
  }
  // An unused entry holds -1 in both fields, so merely zeroing the block would not make a valid
  // fresh profile.
  for (const SFinishedLevelData& entry : core.profile.finishedLevels) {
    EXPECT_EQ(entry.campaign, -1);
    EXPECT_EQ(entry.value, -1);
  }
  EXPECT_EQ(g_GameSettings.GetVersionInfo().GetVersionAsInt(), 0);  // no version.xml
}

// Of these variants only multi follows the console: console language 6 gives LANGUAGE_DUT there
// but LANGUAGE_US under ger, and jp gives LANGUAGE_JP whatever the 1 means for multi. The sku text
// is matched without regard to case, and an unknown one such as martian falls back to SKU_US.
TEST_F(GameSettingsBoot, ProductVariantAndConsoleChooseTheLanguage) {
  struct Case {
    const char* sku;
    int consoleLanguage;
    CGameSettings::ESku expectedSku;
    int32_t expectedLanguage;
  };
  const Case cases[] = {
      {"multi", 6, CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_DUT},
      {"MULTI", 3, CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_UK},
      {"jp", 1, CGameSettings::SKU_JP, CGameSettings::LANGUAGE_JP},
      {"ger", 6, CGameSettings::SKU_GER, CGameSettings::LANGUAGE_US},
      {"martian", 6, CGameSettings::SKU_US, CGameSettings::LANGUAGE_US},
  };
  for (const Case& c : cases) {
    // Makes every case a cold boot of its own. Without it a case would start from the block and
    // the language left by the one before.
    SetUp();
    disc_.Write("data/game.cfg", std::string("[game]\nsku=") + c.sku + "\n");
    SetConsoleLanguage(c.consoleLanguage);
    g_GameSettings.Init();
    EXPECT_EQ(g_GameSettings.GetSkuType(), c.expectedSku) << c.sku;
    EXPECT_EQ(g_GameSettings.GetLanguage(), c.expectedLanguage) << c.sku;
  }
}

// Plays a restart: the loader goes away and comes back, but the stored game data is kept. The
// second boot runs as multi, where a cold boot would take the console's language, so getting
// LANGUAGE_ITA shows that the stored choice wins.
TEST_F(GameSettingsBoot, LanguageChosenBeforeSurvivesARestart) {
  g_GameSettings.Init();
  g_GameSettings.SetLanguage(CGameSettings::LANGUAGE_ITA);
  QorLoaderRvl::InstanceRvl()->ValidateGameData();
  QorLoaderRvl::DestroyInstanceForTests();
  // SetUp zeroed this block to stand for a cold boot. The mark, stored big-endian at offset 4, is
  // what makes the next Init treat the boot as a restart; it has to be in place before that call.
  kestrel::StoreBE32(static_cast<uint8_t*>(OSGetPersistentBlock()) + 4, kOSPersistentInitialisedMark);
  disc_.Write("data/game.cfg", "[game]\nsku=multi\n");
  g_GameSettings.Init();
  EXPECT_EQ(g_GameSettings.GetLanguage(), CGameSettings::LANGUAGE_ITA);
}

// The folder goes in just before the file name, and only for SKU_MULTI with a language other than
// LANGUAGE_UK. Mode 0 ignores the level. Mode 1 depends on it: with no level or one of type 4 the
// name stays plain, with type 1 it gets the folder.
TEST_F(GameSettingsBoot, LocalisedNamesInsertTheLanguageFolder) {
  g_GameSettings.Init();
  struct Case {
    CGameSettings::ESku sku;
    int32_t language;
    int mode;
    int levelType;  // 0: no level
    const char* expected;
  };
  const Case cases[] = {
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_FRE, 0, 0, "data/movies/fre/intro.vp6"},
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_UK, 0, 0, "data/movies/intro.vp6"},
      {CGameSettings::SKU_US, CGameSettings::LANGUAGE_FRE, 0, 0, "data/movies/intro.vp6"},
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_DUT, 1, 0, "data/movies/intro.vp6"},
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_DUT, 0, 0, "data/movies/dut/intro.vp6"},
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_GER, 1, 4, "data/movies/intro.vp6"},
      {CGameSettings::SKU_MULTI, CGameSettings::LANGUAGE_GER, 1, 1, "data/movies/ger/intro.vp6"},
  };
  for (const Case& c : cases) {
    g_GameSettings.SetSkuType(c.sku);
    g_GameSettings.SetLanguage(c.language);
    g_haveLevel = c.levelType != 0;
    g_level.type = c.levelType;
    char buffer[64];
    EXPECT_STREQ(g_GameSettings.GetLocalizedFileName("data/movies/intro.vp6", buffer, 64, c.mode),
                 c.expected);
  }
  g_GameSettings.SetSkuType(CGameSettings::SKU_MULTI);
  g_GameSettings.SetLanguage(CGameSettings::LANGUAGE_FRE);
  // The localised name needs 26 bytes with its terminator, so it cannot fit and the plain name
  // comes back. That name is 21 characters and does not fit in 8 bytes either, so the result is
  // not in the buffer: callers must use the returned pointer.
  char tiny[8];
  EXPECT_STREQ(g_GameSettings.GetLocalizedFileName("data/movies/intro.vp6", tiny, 8, 0),
               "data/movies/intro.vp6");
}

TEST_F(GameSettingsBoot, MultiplayerQuickStartReadsTheLevelsSection) {
  g_haveLevel = true;
  // The two numbers name the section, {4, 2} giving [4_2], and type 3 is what lets the quick start
  // run at all.
  g_level = CurrentLevelInfo{.type = 3, .numbers = {4, 2}, .id = 77, .headshotTarget = 0};
  disc_.Write("data/game.cfg",
              "[game]\nsku=us\n[4_2]\nbMultiplayer=true\nbTeamDM=false\nDMFragLimit=25\n"
              "NumPlayers=3\nFlowType=5\nbUseMapCycle=TRUE\nFriendlyFireType=2\n"
              "Player3Class=7\nbVerticalSplit=true\nTimeLimit=250\n");
  g_GameSettings.Init();
  SCoreGameSettings& core = Core();
  EXPECT_EQ(core.levelId, 77u);
  EXPECT_TRUE(core.mpGameFlags & SCoreGameSettings::kMultiplayer);
  EXPECT_FALSE(core.mpGameFlags & SCoreGameSettings::kTeamGame);
  EXPECT_TRUE(core.mpGameFlags & SCoreGameSettings::kVerticalSplit);
  // The friendly fire type sits in the flags from bit 6 up, so FriendlyFireType=2 is read back by
  // shifting.
  EXPECT_EQ(core.mpGameFlags >> 6, 2);
  // TimeLimit=250 is cut to the maximum of 99.
  EXPECT_EQ(core.mpMaxTime, 99);
  EXPECT_EQ(core.mpFragLimit, 25);
  EXPECT_EQ(core.mpPlayerCount, 3);
  // FlowType=5 is out of range and ends up as 2; the rotation test below shows 0, 1 and 2 stored
  // as they are.
  EXPECT_EQ(core.mpObjective, 2);
  EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), CGameSettings::kObjectiveIndividualPoints);
  EXPECT_TRUE(core.mpSessionFlags & SCoreGameSettings::kMapCycleInUse);
  // Keys count players from 1, slots from 0: Player3Class sets slot 2. Slot 1 has no class key and
  // gets 1.
  EXPECT_EQ(core.mpPlayers[2].playerClass, 7);
  EXPECT_EQ(core.mpPlayers[1].playerClass, 1);
  EXPECT_STREQ(g_GameSettings.GetMPPlayerName(1), "Player 2");
}

TEST_F(GameSettingsBoot, TeamQuickStartGivesTeamsAndTeamCharacters) {
  g_haveLevel = true;
  g_level = CurrentLevelInfo{.type = 3, .numbers = {1, 1}, .id = 1, .headshotTarget = 0};
  disc_.Write("data/game.cfg", "[1_1]\nbMultiplayer=true\nPlayer2ID=0\nFlowType=1\n");
  g_GameSettings.Init();
  SCoreGameSettings& core = Core();
  EXPECT_TRUE(core.mpGameFlags & SCoreGameSettings::kTeamGame);  // bTeamDM defaults to true
  // Player2ID=0 puts slot 1 on team 0. Slot 3 has no key and is on team 1, so both teams are
  // present for the skin checks below.
  const int teams[] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(core.mpPlayers[i].team, teams[i]) << i;
  EXPECT_EQ(core.mpPlayers[0].skin, 0x256BF40Bu);
  EXPECT_EQ(core.mpPlayers[3].skin, 0x28B2770Au);
  EXPECT_EQ(core.mpObjective, 1);
  EXPECT_EQ(g_GameSettings.GetMPLevelObjectiveType(), CGameSettings::kObjectiveTeamPoints);
}

// The quick start's map rotation keys; a rotation file number outside 0 to 254 (255
// is the front end's "no file") is refused with a message naming the file, the
// section and the key.
TEST_F(GameSettingsBoot, QuickStartMapRotationKeysAndTheirRefusal) {
  struct Case {
    const char* keys;
    bool inUse;
    uint8_t flow;
    uint8_t file;
    const char* message;  // null: none
  };
  // A refused file number drops the rotation as a whole: bUseMapCycle=true is there, yet the
  // in-use flag stays clear and the file stays 0. In contrast, bUseMapCycle=false still stores the
  // flow and file that were read.
  const Case cases[] = {
      {"bUseMapCycle=true\nFlowType=1\nMapCycleFileType=3\n", true, 1, 3, nullptr},
      {"bUseMapCycle=true\nFlowType=0\n", true, 0, 0, nullptr},
      {"bUseMapCycle=false\nFlowType=2\nMapCycleFileType=5\n", false, 2, 5, nullptr},
      {"bUseMapCycle=true\nMapCycleFileType=-1\n", false, 0, 0, "data/game.cfg [2_1]: MapCycleFileType -1 is no"},
      {"bUseMapCycle=true\nMapCycleFileType=254\n", true, 0, 254, nullptr},
      {"bUseMapCycle=true\nMapCycleFileType=255\n", false, 0, 0, "data/game.cfg [2_1]: MapCycleFileType 255 is no"},
  };
  for (const Case& c : cases) {
    // SetUp also clears g_haveLevel, so the level has to be set again after it, not once before
    // the loop.
    SetUp();
    g_haveLevel = true;
    g_level = CurrentLevelInfo{.type = 3, .numbers = {2, 1}, .id = 5, .headshotTarget = 0};
    disc_.Write("data/game.cfg", std::string("[2_1]\nbMultiplayer=true\n") + c.keys);
    // The refusal is looked for in the printed text, so the alert channel is switched on and the
    // capture started before Init runs.
    const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
    testing::internal::CaptureStdout();
    g_GameSettings.Init();
    // Ends the capture before any expectation, so that failure reports reach the real output. It
    // is also needed before the next case, as only one stdout capture can be active at a time.
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ((Core().mpSessionFlags & SCoreGameSettings::kMapCycleInUse) != 0, c.inUse) << c.keys;
    EXPECT_EQ(Core().mpObjective, c.flow) << c.keys;
    EXPECT_EQ(Core().mpMapCycleFileType, c.file) << c.keys;
    if (c.message != nullptr) {
      EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    } else {
      EXPECT_EQ(printed.find("MapCycleFileType"), std::string::npos) << printed;
    }
  }
}

// A split-screen match on a level of another type takes the rotation keys of the
// level's section; a level without a section keeps the settings as they are.
TEST_F(GameSettingsBoot, ALevelsMapRotationKeysApplyToAMatchOnItWhenItHasASection) {
  g_haveLevel = true;
  // Type 2 keeps the quick start from running in Init, so the flag can only come from the explicit
  // call below.
  g_level = CurrentLevelInfo{.type = 2, .numbers = {2, 1}, .id = 5, .headshotTarget = 0};
  disc_.Write("data/game.cfg", "[2_1]\nbUseMapCycle=true\nFlowType=1\nMapCycleFileType=4\n");
  g_GameSettings.Init();
  EXPECT_FALSE(Core().mpSessionFlags & SCoreGameSettings::kMapCycleInUse) << "not a multiplayer level";
  EXPECT_TRUE(g_GameSettings.ApplyLevelMapCycleOptions());
  EXPECT_TRUE(Core().mpSessionFlags & SCoreGameSettings::kMapCycleInUse);
  EXPECT_EQ(Core().mpObjective, 1);
  EXPECT_EQ(Core().mpMapCycleFileType, 4);
  // The level is now 2_2, for which the file has no section.
  g_level.numbers[1] = 2;
  // The first call set the flag; clearing it lets the check below show that a level without a
  // section sets nothing.
  Core().mpSessionFlags = 0;
  EXPECT_FALSE(g_GameSettings.ApplyLevelMapCycleOptions());
  EXPECT_EQ(Core().mpSessionFlags, 0);
}

TEST_F(GameSettingsBoot, QuickStartOnlyOnAColdBootOfAMultiplayerLevel) {
  g_haveLevel = true;
  // The section does ask for multiplayer, so the level's type, 1 instead of 3, is what keeps the
  // flag clear.
  g_level = CurrentLevelInfo{.type = 1, .numbers = {1, 1}, .id = 1, .headshotTarget = 0};
  disc_.Write("data/game.cfg", "[1_1]\nbMultiplayer=true\n");
  g_GameSettings.Init();
  EXPECT_FALSE(Core().mpGameFlags & SCoreGameSettings::kMultiplayer);
}

TEST_F(GameSettingsBoot, VersionFileGivesMajorTimesThousandPlusMinor) {
  struct Case {
    const char* text;  // null: no file
    int32_t expected;
  };
  // A missing major counts as 0, which gives 7. A file that breaks off gives 0 altogether: the
  // major of 1 already read before the break is not kept.
  const Case cases[] = {
      {"<GAME_VERSION><MAJOR_VERSION VALUE=\"1\"/><MINOR_VERSION VALUE=\"2\"/></GAME_VERSION>", 1002},
      {"<GAME_VERSION><MINOR_VERSION VALUE=\"7\"/></GAME_VERSION>", 7},
      {"<GAME_VERSION><MAJOR_VERSION VALUE=\"1\"/><MINOR_VERS", 0},  // truncated
      {nullptr, 0},
  };
  for (const Case& c : cases) {
    // The disc is shared by all cases, so the last case would otherwise find its predecessor's
    // file. Removing a file that is not there is no error.
    std::filesystem::remove(disc_.Disc() / "data/version.xml");
    if (c.text != nullptr) disc_.Write("data/version.xml", c.text);
    CGameSettings::CVersionInfo version;
    // A stale value that Init must reset; if it did not, the second case would give 9007 and the
    // last one 9000.
    version.m_major = 9;
    EXPECT_EQ(version.Init(), c.expected != 0);
    EXPECT_EQ(version.GetVersionAsInt(), c.expected) << (c.text ? c.text : "(none)");
  }
}

// Stored 0, 1 and 2 stand for modes 1, 2 and 0. Values outside the coding fall back to the first
// pair in both directions: a stored 9 reads as mode 1, and mode 7 is stored as 0.
TEST_F(GameSettingsBoot, SoundModeIsStoredInItsOwnCoding) {
  g_GameSettings.Init();
  struct Case {
    uint8_t stored;
    int32_t mode;
  };
  for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 0}, Case{9, 1}}) {
    Core().profile.soundMode = c.stored;
    EXPECT_EQ(g_GameSettings.GetSoundModeValue(), c.mode) << int(c.stored);
  }
  for (const Case c : {Case{0, 1}, Case{2, 0}, Case{1, 2}, Case{0, 7}}) {
    g_GameSettings.SetSoundModeValue(c.mode);
    EXPECT_EQ(Core().profile.soundMode, c.stored) << c.mode;
  }
}

// The variation a level plays: with the rotation in use, that of the rotation entry
// the level plays, the default variation (checkpoint flags' upper bits) when the entry
// gives none or the stored entry index lies past the rotation; otherwise the default.
TEST_F(GameSettingsBoot, TheMapVariationComesFromTheRotationEntryTheLevelPlays) {
  g_GameSettings.Init();
  SCoreGameSettings& core = Core();
  // The upper four bits of 0x61 are 6. The 1 below them must not show up in the result.
  core.checkpoint.checkpointFlags = 0x61;  // default variation 6
  core.mpMapCycle.levels[2].variation = 9;
  core.mpMapCycle.levels[3].variation = SMapCycleRecord::kNoVariation;
  struct Case {
    bool rotation;
    uint8_t entry;
    int32_t played;
  };
  // kLevels is the first index past the rotation's entries. The last case points at entry 2 as the
  // first does, but with the rotation off its 9 is ignored.
  for (const Case c : {Case{true, 2, 9}, Case{true, 3, 6}, Case{true, SMapCycleRecord::kLevels, 6},
                       Case{false, 2, 6}}) {
    core.mpSessionFlags = c.rotation ? SCoreGameSettings::kMapCycleInUse : 0;
    core.mpMapCycleIndex = c.entry;
    EXPECT_EQ(g_GameSettings.GetMapVariation(), c.played) << c.rotation << " " << int{c.entry};
  }
}

TEST_F(GameSettingsBoot, ButtonArrayBindsEachEntryToItsEvents) {
  // The keymap is a list of event and button pairs ended by 0xFFFF. Event 12 is listed twice and
  // 99 is an event no button entry serves.
  uint16_t keymap[] = {4, 0, 12, 0, 86, 0, 27, 0, 99, 0, 12, 0, 0xFFFF};
  kestrel::be_u16 buttons[SPlayerProfile::kButtonCount];
  // Each value carries its own index, so a result tells which entry it came from: 0x10D is entry
  // 13.
  for (int i = 0; i < SPlayerProfile::kButtonCount; ++i) buttons[i] = static_cast<uint16_t>(0x100 + i);
  CGameSettings::ButtonArrayToKeymap(buttons, keymap);
  // One entry may serve several events: entry 13 fills both 12 and 86. Only the first pair for an
  // event is filled, so the second 12 keeps 0, as does 99. The end mark stays in place.
  const uint16_t expected[] = {4, 0x100, 12, 0x10D, 86, 0x10D, 27, 0x113, 99, 0, 12, 0, 0xFFFF};
  for (size_t i = 0; i < std::size(keymap); ++i) EXPECT_EQ(keymap[i], expected[i]) << i;
}

}  // namespace
