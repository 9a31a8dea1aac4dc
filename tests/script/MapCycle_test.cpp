// The map rotation after each round: the tug of war follows the winner's branch for
// at most seven levels, a medley plays its entries in turn, a single round ends after
// its level; indices past the entries end the rotation. The rotation files are read
// with one flow for the whole document, and a damaged file, or a file number the
// flow has no file for, is refused for the rotation held before.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CRC32.h"
#include "core/Services.h"
#include "core/XmlReader.h"
#include "game/SMapCycleRecord.h"
#include "script/match/MapCycle.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/PrintChannelOn.h"
#include "tests/support/SavedHooks.h"

namespace {

using GameSettings::MapCycle;

uint32_t Crc(const char* name) { return ZQ::CRC32::CalcString(name); }

// The CRCs the advances return, one per winner given.
std::vector<uint32_t> Advances(MapCycle& cycle, const std::vector<int>& winners) {
  std::vector<uint32_t> crcs;
  for (int winner : winners) crcs.push_back(cycle.CallNextLevelAfterWinner(winner));
  return crcs;
}

TEST(MapCycleFlow, TugOfWarFollowsTheWinnersBranchAndEndsAtItsEnd) {
  struct Case {
    const char* what;
    std::vector<int> winners;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"Allied wins walk the chain 0-1-2, then 255", {1, 1, 1}, {Crc("2_b"), Crc("2_c"), 0}},
      {"a round without winner takes the Allied branch", {0, 0, 0}, {Crc("2_b"), Crc("2_c"), 0}},
      {"an Axis win from the first level goes to the fourth", {2, 1}, {Crc("2_d"), 0}},
      {"an index past the entries ends the rotation", {1, 1, 2}, {Crc("2_b"), Crc("2_c"), 0}},
  };
  for (const Case& c : cases) {
    MapCycle cycle;
    cycle.AddTOWLevel(0, "2_a", 2, 3, 1);
    cycle.AddTOWLevel(1, "2_b", 2, 1, 2);
    cycle.AddTOWLevel(2, "2_c", 2, 200, 255);
    cycle.AddTOWLevel(3, "2_d", 2, 9, 9);
    EXPECT_EQ(Advances(cycle, c.winners), c.expected) << c.what;
    EXPECT_TRUE(cycle.IsFinished()) << c.what;
  }
}

TEST(MapCycleFlow, ATugOfWarLoopEndsAfterSevenLevels) {
  MapCycle cycle;
  cycle.AddTOWLevel(0, "2_a", 2, 1, 1);
  cycle.AddTOWLevel(1, "2_b", 2, 0, 0);
  const std::vector<uint32_t> expected = {Crc("2_b"), Crc("2_a"), Crc("2_b"), Crc("2_a"), Crc("2_b"), Crc("2_a"), 0};
  EXPECT_EQ(Advances(cycle, std::vector<int>(7, 1)), expected);
  EXPECT_EQ(cycle.GetLevelsPlayed(), MapCycle::MAX_NUM_LEVELS_PLAYED_IN_CYCLE);
}

TEST(MapCycleFlow, AMedleyPlaysItsEntriesInTurnAndASingleRoundEnds) {
  MapCycle medley;
  medley.AddLevel("2_a", 1, 20);
  medley.AddLevel("2_b", 2, -1);
  medley.AddLevel("2_c", 8, 10);
  EXPECT_EQ(Advances(medley, {1, 2, 1}), (std::vector<uint32_t>{Crc("2_b"), Crc("2_c"), 0}));

  MapCycle full;
  for (int i = 0; i < MapCycle::kMaxLevels; ++i) full.AddLevel("2_a", 1, -1);
  EXPECT_EQ(Advances(full, std::vector<int>(9, 1)).back(), 0u);  // nothing after the ninth
  EXPECT_TRUE(full.IsFinished());

  MapCycle single;
  single.AddLevel("2_a", 2, -1);
  EXPECT_EQ(single.GetFlow(), MapCycle::kSingleRound);
  EXPECT_EQ(single.CallNextLevelAfterWinner(1), 0u);
  EXPECT_TRUE(single.IsFinished());
}

// Each rotation file belongs to one flow; a number no file has gives none.
TEST(MapCycleFlow, APresetsFileNamesItsFlow) {
  const struct {
    uint8_t preset;
    bool known;
    MapCycle::Flow flow;
  } cases[] = {
      {0, true, MapCycle::kTugOfWar},  {1, true, MapCycle::kTugOfWar}, {2, true, MapCycle::kTugOfWar},
      {3, true, MapCycle::kMedley},    {4, true, MapCycle::kMedley},   {5, true, MapCycle::kSingleRound},
      {6, false, MapCycle::kMedley},   {MapCycle::kNoPreset, false, MapCycle::kMedley},
  };
  for (const auto& c : cases) {
    MapCycle::Flow flow = MapCycle::kMedley;
    EXPECT_EQ(MapCycle::FlowOfPreset(c.preset, &flow), c.known) << int{c.preset};
    EXPECT_EQ(flow, c.flow) << int{c.preset};
    if (c.known) {
      EXPECT_NE(MapCycle::CycleFile(flow, c.preset), nullptr) << int{c.preset};
    }
  }
}

TEST(MapCycleFlow, AnOptionsFlowOutOfRangeIsReportedAndPlaysATugOfWar) {
  EXPECT_EQ(MapCycle::FlowFromSetting(1), MapCycle::kMedley);
  EXPECT_EQ(MapCycle::FlowFromSetting(2), MapCycle::kSingleRound);
  const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(MapCycle::FlowFromSetting(7), MapCycle::kTugOfWar);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("flow 7"), std::string::npos) << printed;
}

TEST(MapCycleFlow, ReplayAndRestartKeepTheLevelThenTheRotationGoesOn) {
  MapCycle cycle;
  cycle.AddLevel("2_a", 1, 20);
  cycle.AddLevel("2_b", 1, 20);
  cycle.ReplayCurrentLevel();
  EXPECT_EQ(cycle.CallNextLevelAfterWinner(1), 0u);
  EXPECT_EQ(cycle.GetCurrentEntry(), 0);
  EXPECT_EQ(cycle.GetLevelsPlayed(), 0);
  EXPECT_EQ(cycle.CallNextLevelAfterWinner(1), Crc("2_b"));
  cycle.RestartInGame();
  EXPECT_EQ(cycle.GetCurrentEntry(), 0);
  EXPECT_EQ(cycle.CallNextLevelAfterWinner(1), 0u);  // the restart is consumed
  EXPECT_EQ(cycle.CallNextLevelAfterWinner(1), Crc("2_b"));
}

// The rotation runs in the record it is given (the core settings block's), so what
// the record holds goes on; a record brought back from a file damaged is made safe.
TEST(MapCycleFlow, ARotationRunInARecordGoesOnFromWhatTheRecordHolds) {
  SMapCycleRecord record;
  {
    MapCycle first;
    first.UseRecord(&record);
    first.AddLevel("2_a", 1, -1);
    first.AddLevel("2_b", 2, 5);
    EXPECT_EQ(first.CallNextLevelAfterWinner(0), Crc("2_b"));
  }
  MapCycle again;
  again.UseRecord(&record);
  EXPECT_EQ(again.GetCurrentEntry(), 1);
  EXPECT_EQ(again.GetFlow(), MapCycle::kMedley);
  EXPECT_EQ(again.CallNextLevelAfterWinner(0), 0u);
  EXPECT_TRUE(record.finished);

  struct Case {
    const char* what;
    uint8_t currentEntry;
    uint8_t flow;
    uint8_t levelCount;
    bool finished;
  };
  const Case cases[] = {
      {"an entry index past the entries", 9, MapCycle::kMedley, 2, true},
      {"a flow of none of the three", 0, 7, 2, false},
      {"a level count past the entries", 0, MapCycle::kMedley, 200, false},
  };
  for (const Case& c : cases) {
    SMapCycleRecord damaged;
    for (SMapCycleRecord::Level& level : damaged.levels) std::memset(level.name, 'x', sizeof level.name);
    damaged.levels[0].nameCrc = Crc("xxxxxx");
    damaged.currentEntry = c.currentEntry;
    damaged.flow = c.flow;
    damaged.levelCount = c.levelCount;
    MapCycle cycle;
    cycle.UseRecord(&damaged);
    EXPECT_EQ(std::string(cycle.GetEntry(8).name), "xxxxxx") << c.what;
    EXPECT_EQ(cycle.IsFinished(), c.finished) << c.what;
    EXPECT_LT(cycle.GetCurrentEntry(), MapCycle::kMaxLevels) << c.what;
    EXPECT_LE(cycle.GetFlow(), MapCycle::kSingleRound) << c.what;
    EXPECT_LE(cycle.GetLevelCount(), MapCycle::kMaxLevels) << c.what;
    cycle.CallNextLevelAfterWinner(1);
  }
}

// Reading the first level of a file makes a single round of the rotation; the rest of
// a medley file is still read as a medley, with its score limits.
TEST(MapCycleFile, AMedleyFileKeepsItsFlowForEveryLevel) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  kestrel::test::TestDisc disc;
  disc.Write("data/shared/mcmedss.xml",
             "<MapCycle>\n <Level value='2_2' variation='1'/>\n <Level value='2_2' variation='4'/>\n"
             " <Level value='2_1' variation='10'/>\n <Level value='2_1' variation='2'/>\n</MapCycle>\n");
  MapCycle cycle;
  cycle.SetFlow(MapCycle::kMedley);
  cycle.SetPreset(3);
  EXPECT_TRUE(cycle.LoadCycleWithCurrentSettings());
  ASSERT_EQ(cycle.GetLevelCount(), 4);
  const int32_t limits[] = {20, 20, 5, -1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cycle.GetEntry(i).scoreLimit, limits[i]) << i;
  EXPECT_EQ(cycle.GetFlow(), MapCycle::kMedley);
  // Loaded twice: the second load replaces the first instead of adding to it.
  EXPECT_TRUE(cycle.LoadCycleWithCurrentSettings());
  EXPECT_EQ(cycle.GetLevelCount(), 4);
}

// A medley level's score limit comes from its variation: 20 for deathmatch and bomb
// sites, 5 for artillery flag and king of the hill, 10 for capture the flag,
// elimination and BES, none for any other.
TEST(MapCycleFile, AMedleyLevelsScoreLimitFollowsItsVariation) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  kestrel::test::TestDisc disc;
  const struct {
    int variation;
    int32_t limit;
  } cases[] = {{1, 20}, {4, 20}, {5, 5}, {10, 5}, {8, 10}, {11, 10}, {12, 10}, {2, -1}, {0, -1}};
  std::string file = "<MapCycle>\n";
  for (const auto& c : cases) file += " <Level value='2_1' variation='" + std::to_string(c.variation) + "'/>\n";
  disc.Write("data/shared/mcmedcus.xml", file + "</MapCycle>\n");
  MapCycle cycle;
  cycle.SetFlow(MapCycle::kMedley);
  cycle.SetPreset(4);
  ASSERT_TRUE(cycle.LoadCycleWithCurrentSettings());
  ASSERT_EQ(cycle.GetLevelCount(), MapCycle::kMaxLevels);
  for (int i = 0; i < MapCycle::kMaxLevels; ++i) {
    EXPECT_EQ(cycle.GetEntry(i).variation, cases[i].variation) << i;
    EXPECT_EQ(cycle.GetEntry(i).scoreLimit, cases[i].limit) << "variation " << cases[i].variation;
  }
}

// A level name keeps at most six characters, in the entry and in its CRC, however the
// level is added.
TEST(MapCycleFlow, ALevelNameOfSevenCharactersKeepsItsFirstSix) {
  MapCycle medley;
  ASSERT_TRUE(medley.AddLevel("2_1long", 2, -1));
  MapCycle tugOfWar;
  ASSERT_TRUE(tugOfWar.AddTOWLevel(0, "2_1long", 2, 255, 255));
  for (const MapCycle* cycle : {&medley, &tugOfWar}) {
    EXPECT_STREQ(cycle->GetEntry(0).name, "2_1lon");
    EXPECT_EQ(cycle->GetEntry(0).nameCrc, Crc("2_1lon"));
  }
}

// A single-round file of several levels and a medley file of one level play the flow
// they were loaded for.
TEST(MapCycleFile, ALoadedRotationPlaysTheFlowItWasLoadedFor) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  kestrel::test::TestDisc disc;
  disc.Write("data/shared/mcsrcus.xml",
             "<MapCycle>\n <Level value='2_2' variation='1'/>\n <Level value='2_1' variation='4'/>\n</MapCycle>\n");
  disc.Write("data/shared/mcmedcus.xml", "<MapCycle>\n <Level value='2_2' variation='1'/>\n</MapCycle>\n");
  for (MapCycle::Flow flow : {MapCycle::kSingleRound, MapCycle::kMedley}) {
    MapCycle cycle;
    cycle.SetFlow(flow);
    cycle.SetPreset(flow == MapCycle::kSingleRound ? 5 : 4);
    ASSERT_TRUE(cycle.LoadCycleWithCurrentSettings());
    EXPECT_EQ(cycle.GetFlow(), flow);
  }
}

TEST(MapCycleFile, ADamagedOrEmptyFileIsRefusedByNameForTheRotationHeldBefore) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  kestrel::test::TestDisc disc;
  disc.Write("data/shared/mctowbob.xml", "<MapCycle>\n <Level value='2_2' variation='2' id='0' nextidaxis=");
  disc.Write("data/shared/mctowrus.xml", "<MapCycle>\n</MapCycle>\n");
  const struct {
    uint8_t preset;
    const char* message;
  } cases[] = {
      {1, "MapCycle: data/shared/mctowbob.xml is missing or damaged; the default rotation is played"},
      {0, "MapCycle: data/shared/mctowrus.xml holds no level; the default rotation is played"},
      {2, "MapCycle: data/shared/mctowcus.xml is missing or damaged; the default rotation is played"},
      {3, "MapCycle: no rotation file 3 is played as flow 0; the default rotation is played"},  // a medley's
      {6, "MapCycle: no rotation file 6 is played as flow 0; the default rotation is played"},
  };
  for (const auto& c : cases) {
    MapCycle cycle;
    cycle.AddTOWLevel(0, "2_1", 2, 255, 255);
    cycle.SetPreset(c.preset);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(cycle.LoadCycleWithCurrentSettings());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    EXPECT_EQ(cycle.GetLevelCount(), 1);
    EXPECT_STREQ(cycle.GetEntry(0).name, "2_1");
    EXPECT_FALSE(cycle.IsFinished());
  }
  // The front end's own rotation names no file: nothing is loaded and nothing refused.
  MapCycle own;
  own.AddLevel("2_1", 2, -1);
  own.SetPreset(MapCycle::kNoPreset);
  EXPECT_TRUE(own.LoadCycleWithCurrentSettings());
  EXPECT_EQ(own.GetLevelCount(), 1);
}

// A rotation file whose numbers or names do not hold is refused whole, each fault
// said with its line, for the rotation held before.
TEST(MapCycleFile, ARotationWhoseNumbersOrNamesDoNotHoldIsRefusedWhole) {
  kestrel::test::SavedHooks saved(kestrel::core::g_services);
  kestrel::core::g_services.levelTable.hasLevel = [](uint32_t crc) { return crc == Crc("2_1") || crc == Crc("2_2"); };
  kestrel::test::TestDisc disc;
  auto level = [](const char* attributes) { return std::string(" <Level ") + attributes + "/>\n"; };
  const std::string end = level("id='2' value='2_2' variation='1' nextIdAxis='255' nextIdAllies='255'");
  const struct {
    const char* what;
    uint8_t preset;  // 1: a tug of war, 3: a medley
    std::string levels;
    const char* said;
  } cases[] = {
      {"a missing id", 1, level("value='2_1' variation='2' nextIdAxis='255' nextIdAllies='255'"),
       "mctowbob.xml, line 2: id is missing"},
      {"an id of 9", 1, level("id='0' value='2_1' variation='2' nextIdAxis='9' nextIdAllies='255'") +
                            level("id='9' value='2_1' variation='2' nextIdAxis='255' nextIdAllies='255'"),
       "mctowbob.xml, line 3: id is not a number from 0 to 8: \"9\""},
      {"a repeated id", 1, level("id='0' value='2_1' variation='2' nextIdAxis='2' nextIdAllies='2'") + end +
                               level("id='2' value='2_1' variation='4' nextIdAxis='255' nextIdAllies='255'"),
       "mctowbob.xml, line 4: id is repeated: \"2\""},
      {"a dangling next id", 1, level("id='0' value='2_1' variation='2' nextIdAxis='2' nextIdAllies='5'") + end,
       "mctowbob.xml: level id 0 leads to id 5, which no level has"},
      {"a next id of -1", 1, level("id='0' value='2_1' variation='2' nextIdAxis='-1' nextIdAllies='255'"),
       "mctowbob.xml, line 2: nextIdAxis is not a number from 0 to 255: \"-1\""},
      {"a next id of 256", 1, level("id='0' value='2_1' variation='2' nextIdAxis='255' nextIdAllies='256'"),
       "mctowbob.xml, line 2: nextIdAllies is not a number from 0 to 255: \"256\""},
      {"no level 0", 1, end, "mctowbob.xml: no level has id 0, where the rotation starts"},
      {"a variation of 16", 1, level("id='0' value='2_1' variation='16' nextIdAxis='255' nextIdAllies='255'"),
       "mctowbob.xml, line 2: variation is not a number from 0 to 15: \"16\""},
      {"nan everywhere", 1, level("id='nan' value='2_1' variation='nan' nextIdAxis='nan' nextIdAllies='nan'"),
       "mctowbob.xml, line 2: variation is not a number from 0 to 15: \"nan\""},
      {"a missing variation", 3, level("value='2_1'"), "mcmedss.xml, line 2: variation is missing"},
      {"a level the table lacks", 3, level("value='2_1' variation='2'") + level("value='9_9' variation='2'"),
       "mcmedss.xml: level \"9_9\" is not in the level table"},
      {"ten levels", 3, [&] {
         std::string ten;
         for (int i = 0; i < 10; ++i) ten += level("value='2_1' variation='2'");
         return ten;
       }(),
       "mcmedss.xml, line 11: value is one level more than the rotation holds: \"2_1\""},
  };
  for (const auto& c : cases) {
    const char* file = c.preset == 1 ? "data/shared/mctowbob.xml" : "data/shared/mcmedss.xml";
    disc.Write(file, "<MapCycle>\n" + c.levels + "</MapCycle>\n");
    MapCycle cycle;
    cycle.AddTOWLevel(0, "2_1", 2, 255, 255);
    cycle.SetFlow(c.preset == 1 ? MapCycle::kTugOfWar : MapCycle::kMedley);
    cycle.SetPreset(c.preset);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(cycle.LoadCycleWithCurrentSettings()) << c.what;
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(c.said), std::string::npos) << c.what << ": " << printed;
    EXPECT_NE(printed.find(std::string("MapCycle: ") + file + " is damaged; the default rotation is played"),
              std::string::npos)
        << c.what << ": " << printed;
    EXPECT_EQ(cycle.GetLevelCount(), 1) << c.what;
    EXPECT_STREQ(cycle.GetEntry(0).name, "2_1") << c.what;
  }
}

}  // namespace
