// "data/game.xml" read through the XML data layer into the level table: the GAME
// element sets the table up once and selects the start level at its end, each LEVEL
// adds a level and its children set its fields, texts go to the game text table under
// their CRCs, and campaign indices from the file fill the campaign grid.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CRC32.h"
#include "core/Registry.h"
#include "core/Services.h"
#include "core/StringTable.h"
#include "core/XmlGameDataHandlers.h"
#include "core/XmlReader.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "tests/support/SavedHooks.h"

namespace {

using System::StringTable;

// Names whose upper-case CRC-32 is an element id the file names only by number.
constexpr const char* kFloatPair0 = "PAIRHMIHILHMKKHJHH";  // 0x19D47BD8
constexpr const char* kFloatPair1 = "PAIRHKMJLKHNKLHJHH";  // 0xE3DB46BB
constexpr const char* kSquadCount = "PAIRLMIOJHKJJHHJHH";  // 0x584C9B57

// The level table, the campaign and the text table are global, so they are emptied around each
// test. A test parses a whole document from a string and then looks at what the handlers left in
// them.
class GameXml : public testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
    Game::s_Game.levelInfo.Release();
    // Connects the level table to the service hooks. The fixture's saved copies are made when it
    // is constructed, before SetUp, so they hold the hooks as they were without this.
    FillLevelTableServices();
  }
  void TearDown() override {
    Game::s_Game.levelInfo.Release();
    Game::s_Game.campaign = Campaign();
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
  }

  // Hands over the document in one piece, as the final one. True means that the XML was read, not
  // that any level was taken from it.
  static bool Parse(const std::string& document) {
    return Xml::BufferReader(document.data(), static_cast<uint32_t>(document.size()),
                             Xml::kParseModeFinal, "game.xml");
  }
  static LevelInfo& Levels() { return Game::s_Game.levelInfo; }
  // Levels are found by the CRC of their name, computed without regard to case. An unknown name
  // gives null, so a test that dereferences the result relies on the level having been added.
  static Level* ByName(const char* name) {
    return Levels().GetLevelByName(ZQ::CRC32::CalcIString(name));
  }
  kestrel::test::SavedHooks<kestrel::core::Services> coreHooks_{kestrel::core::g_services};
  kestrel::test::SavedHooks<kestrel::game::Services> gameHooks_{kestrel::game::g_services};
};

// The raw string is closed and reopened to splice in the three element names. The second pair has
// no Y, Objective3 is 0 and Unknown is an element without a field, so the document covers partial
// and ignored input too.
const std::string kGame = std::string(R"(<?xml version="1.0"?>
<Game NumLevels="3" StartLevel="2_1">
  <Level Name="1_99"><LevelType Value="Shell"/></Level>
  <Level Name="2_1">
    <LevelType Value="singleplayer"/>
    <MapSize Value="Medium"/>
    <Objective0 Value="1"/><Objective3 Value="0"/><Objective14 Value="1"/>
    <NextLevel Value="2_2"/>
    <DisplayName Value="Pegasus Bridge"/>
    <CampaignName Value="Normandy"/>
    <CampaignIndex Value="2"/><MissionIndex Value="1"/>
    <NumObjectives Value="3"/>
    <IntroMovie Value="intro.vp6"/>
    <)") + kFloatPair0 + R"( X="1.5" Y="-2"/>
    <)" + kFloatPair1 + R"( X="4"/>
    <)" + kSquadCount + R"( Value="16"/>
    <Unknown Value="7"/>
  </Level>
  <Level Name="2_2"><CampaignIndex Value="2"/><MissionIndex Value="2"/>
    <DataPath Value="data\shared\2_2"/></Level>
</Game>)";

TEST_F(GameXml, LevelsTakeTheirFieldsFromTheFile) {
  ASSERT_TRUE(Parse(kGame));
  // NumLevels sets the capacity, the Level elements the count. Both are asserted because the lines
  // below dereference the levels.
  ASSERT_EQ(Levels().GetCapacity(), 3u);
  ASSERT_EQ(Levels().GetCount(), 3u);
  EXPECT_EQ(ByName("1_99")->type, Level::kTypeShell);
  const Level& level = *ByName("2_1");
  EXPECT_EQ(level.type, Level::kTypeSinglePlayer);
  EXPECT_EQ(level.mapSize, 2);
  // Each ObjectiveN with value 1 sets bit N: bits 0 and 14 make 0x4001, and Objective3 with value
  // 0 leaves bit 3 clear.
  EXPECT_EQ(level.objectiveFlags, 0x4001u);
  EXPECT_EQ(level.nextLevel, ZQ::CRC32::CalcIString("2_2"));
  // The file gives no previous level for 2_1, so this is the value a level has without one.
  EXPECT_EQ(level.previousLevel, Level::kShellLevelCrc);
  EXPECT_EQ(level.displayNameId, ZQ::CRC32::CalcString("Pegasus Bridge"));
  EXPECT_STREQ(level.GetDisplayName(), "Pegasus Bridge");
  EXPECT_STREQ(level.GetCampaignName(), "Normandy");
  EXPECT_STREQ(level.GetMovieSettings().GetIntroMovieName(), "intro.vp6");
  // Without a DataPath element the path is built from the name, with the part before the
  // underscore as the folder. 2_2 has the element and keeps its text as written.
  EXPECT_STREQ(level.GetDataPath(), "data\\2\\2_1");
  EXPECT_EQ(level.campaignIndex, 1);  // the file counts from 1
  EXPECT_EQ(level.missionIndex, 0);
  EXPECT_EQ(level.objectiveCount, 3);
  EXPECT_EQ(level.squadCount, 16);
  EXPECT_EQ(level.floatPairs[0][0], 1.5f);
  EXPECT_EQ(level.floatPairs[0][1], -2.0f);
  EXPECT_EQ(level.floatPairs[1][0], 4.0f);
  EXPECT_EQ(level.floatPairs[1][1], 0.0f);  // Y missing: unchanged
  EXPECT_STREQ(ByName("2_2")->GetDataPath(), "data\\shared\\2_2");
}

// The start level can only be looked up once its Level element has been read, which is why the
// selection waits for the end of Game. The next level follows from the NextLevel of 2_1.
TEST_F(GameXml, TheStartLevelIsSelectedWithItsNextLevel) {
  ASSERT_TRUE(Parse(kGame));
  EXPECT_EQ(Levels().GetCurrentLevel(), ByName("2_1"));
  EXPECT_EQ(Levels().GetNextLevel(), ByName("2_2"));
  EXPECT_EQ(Xml::GameHandler::GetStartLevel(), ZQ::CRC32::CalcIString("2_1"));
  EXPECT_EQ(kestrel::core::g_services.currentLevelType(), Level::kTypeSinglePlayer);
  EXPECT_STREQ(kestrel::core::g_services.currentLevelDataPath(), "data\\2\\2_1");
}

// Both attributes of the second element are ignored, so the capacity stays 3 and 1_99 is not
// selected. Its end still runs the selection with the kept start level, which makes 2_1 its own
// previous level.
TEST_F(GameXml, ASecondGameElementChangesOnlyTheSelection) {
  ASSERT_TRUE(Parse(kGame));
  ASSERT_TRUE(Parse(R"(<Game NumLevels="9" StartLevel="1_99"></Game>)"));
  EXPECT_EQ(Levels().GetCapacity(), 3u);
  EXPECT_EQ(Levels().GetCurrentLevel(), ByName("2_1"));  // the kept start level again
  EXPECT_EQ(Levels().GetPreviousLevel(), ByName("2_1"));
}

// Only 2_1 gets a cell, (0, 0). Mission 6 and campaign 0 lie outside the grid. The last campaign
// index is the smallest 32-bit integer, where taking off 1 to count from 0 would overflow.
TEST_F(GameXml, CampaignCellsComeFromTheFileAndBadIndicesAreIgnored) {
  ASSERT_TRUE(Parse(R"(<Game NumLevels="4">
    <Level Name="2_1"><CampaignIndex Value="1"/><MissionIndex Value="1"/></Level>
    <Level Name="2_2"><CampaignIndex Value="1"/><MissionIndex Value="6"/></Level>
    <Level Name="2_3"><CampaignIndex Value="0"/><MissionIndex Value="2"/></Level>
    <Level Name="2_4"><CampaignIndex Value="-2147483648"/><MissionIndex Value="1"/></Level>
  </Game>)"));
  Campaign& campaign = Game::s_Game.campaign;
  // Fills the grid from the level table, so it has to come after the parse.
  campaign.Init(Levels());
  EXPECT_EQ(campaign.GetCampaignCount(), 1);
  EXPECT_EQ(campaign.GetMissionCount(0), 1);
  EXPECT_EQ(campaign.GetLevelID(0, 0), ZQ::CRC32::CalcIString("2_1"));
  int c = 0, m = 0;
  kestrel::game::g_services.currentCampaignMission(&c, &m);  // 2_1 was selected
  EXPECT_EQ(c, 0);
  EXPECT_EQ(m, 0);
}

// The one place goes to 3_1. The children of the other two must not land on it either: a 5 or a 9
// in its objectiveCount would mean that they were applied to the last level added.
TEST_F(GameXml, LevelsBeyondTheTableAndNamelessLevelsChangeNothing) {
  ASSERT_TRUE(Parse(R"(<Game NumLevels="1">
    <Level Name="3_1"><NumObjectives Value="2"/></Level>
    <Level><NumObjectives Value="5"/></Level>
    <Level Name="3_2"><NumObjectives Value="9"/></Level>
  </Game>)"));
  EXPECT_EQ(Levels().GetCount(), 1u);
  EXPECT_EQ(ByName("3_1")->objectiveCount, 2);
  EXPECT_EQ(ByName("3_2"), nullptr);
}

TEST_F(GameXml, WithoutALevelTableTheDocumentIsSkipped) {
  // Undoes part of what SetUp connected. The document still parses successfully, but its elements
  // have no table to fill.
  kestrel::core::g_services.levelTable = {};
  ASSERT_TRUE(Parse(kGame));
  EXPECT_FALSE(Levels().IsInitialised());
}

}  // namespace
