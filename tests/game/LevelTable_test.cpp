// The level table, the campaign grid and the game flow's end of level: levels known by
// the case-insensitive CRC of their names, data folders from the name's numbers, the
// selection of current, previous and next levels, campaign cells from the levels'
// indices with bad ones left out, and the delayed end of level.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/CRC32.h"
#include "core/Registry.h"
#include "core/StringTable.h"
#include "game/CGameSettings.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/Game.h"

namespace {

using System::StringTable;

// A private core settings block, attached to the settings object for each test.
SCoreGameSettings g_core;

// Replaces the whole flag word, so any other game flag is cleared too.
void SetMultiplayer(bool multiplayer) {
  g_core.mpGameFlags = multiplayer ? SCoreGameSettings::kMultiplayer : 0;
}

// The completed finished-level records, as (campaign, mission) counted from 0.
std::vector<std::pair<int, int>> CompletedRecords() {
  // Entries come in the order they are stored, and those not marked completed are left out, so a
  // test can compare the whole list at once.
  std::vector<std::pair<int, int>> records;
  for (const SFinishedLevelData& entry : g_core.profile.finishedLevels) {
    if (entry.completed) records.emplace_back(entry.campaign, entry.mission);
  }
  return records;
}

// Most tests fill the fixture's own table. The delayed end test needs the global game's table and
// campaign, which the game flow reads, so TearDown clears both sets.
class LevelTable : public testing::Test {
 protected:
  void SetUp() override {
    System::Registry::Manager::InitClass();
    // The string table is shared by the whole program; names left in it would answer lookups that
    // should find nothing.
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
    g_core.TotalReset();
    g_GameSettings.AttachCoreSettings(&g_core);
    // The next and previous CRCs belong to the global settings object, and the selection test
    // expects no previous level at its start.
    g_GameSettings.SetNextLevelCrc(0);
    g_GameSettings.SetPreviousLevelCrc(0);
  }
  void TearDown() override {
    table.Release();
    Game::s_Game.levelInfo.Release();
    // The campaign is replaced with an empty one so that no cell refers to a level released just
    // above.
    Game::s_Game.campaign = Campaign();
    g_GameSettings.AttachCoreSettings(nullptr);
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
  }

  // Campaign and mission count from 0, and -1 for both means the level has no cell. A full table
  // gives null, which is passed on to the caller.
  Level* Add(const char* name, int campaign = -1, int mission = -1) {
    Level* level = table.AddLevel(name, Level::kTypeSinglePlayer);
    if (level != nullptr) {
      level->campaignIndex = campaign;
      level->missionIndex = mission;
    }
    return level;
  }

  LevelInfo table;
};

// The second call finds the level by its name, so the count stays 1 and the first type is kept
// over the shell type. The name "3_2" yields the numbers 3 and 2, and from them the folder
// data\3\3_2.
TEST_F(LevelTable, AddingALevelTwiceGivesTheSameLevelWithItsDataFolder) {
  ASSERT_TRUE(table.Init(4));
  Level* level = table.AddLevel("3_2", Level::kTypeSinglePlayer);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(table.AddLevel("3_2", Level::kTypeShell), level);
  EXPECT_EQ(table.GetCount(), 1u);
  EXPECT_EQ(level->nameCrc, ZQ::CRC32::CalcIString("3_2"));
  EXPECT_EQ(level->type, Level::kTypeSinglePlayer);
  EXPECT_STREQ(level->GetDataPath(), "data\\3\\3_2");
  // The folder's id is taken with the case-sensitive CRC, over the path with its backslashes,
  // unlike the name's.
  EXPECT_EQ(level->dataFolderId, ZQ::CRC32::CalcString("data\\3\\3_2"));
  EXPECT_EQ(level->nameNumbers[0], 3);
  EXPECT_EQ(level->nameNumbers[1], 2);
  // A new level leads back to the shell until its link is set.
  EXPECT_EQ(level->nextLevel, Level::kShellLevelCrc);
  EXPECT_EQ(level->campaignIndex, -1);
  EXPECT_EQ(level->squadCount, 128);
  EXPECT_EQ(level->objectiveCount, -1);
}

// Levels keep the order in which they were added, and adding "2_1" again returns the entry at
// index 1.
TEST_F(LevelTable, NamesAreCaseInsensitiveAndListedInOrder) {
  ASSERT_TRUE(table.Init(3));
  Level* shell = Add("1_99");
  EXPECT_EQ(shell->nameCrc, Level::kShellLevelCrc);
  Add("2_1");
  EXPECT_EQ(table.AddLevel("2_1", Level::kTypeNone), table.GetLevelByIndex(1));
  EXPECT_STREQ(table.GetLevelNameByIndex(0), "1_99");
  EXPECT_STREQ(table.GetLevelNameByIndex(1), "2_1");
  // The table has room for three but holds two, so index 2 is refused: lookups go by the count,
  // not the capacity.
  EXPECT_EQ(table.GetLevelNameByIndex(2), nullptr);
  EXPECT_EQ(table.GetLevelByIndex(2), nullptr);
  // The plain CRC finds the level here because digits and an underscore have no upper or lower
  // case.
  EXPECT_EQ(table.GetLevelByName(ZQ::CRC32::CalcString("2_1")), table.GetLevelByIndex(1));
}

// With its single place taken, the table returns null for a new name and keeps its count, and a
// second Init can't enlarge it.
TEST_F(LevelTable, AFullTableAddsNothing) {
  ASSERT_TRUE(table.Init(1));
  ASSERT_NE(Add("1_1"), nullptr);
  EXPECT_EQ(Add("1_2"), nullptr);
  EXPECT_EQ(table.GetCount(), 1u);
  EXPECT_EQ(table.GetEmptyLevel(), nullptr);
  EXPECT_FALSE(table.Init(8));  // set up once only
}

// The three levels form a chain from 1_1 through 1_2 to 1_3. Every selection moves the old current
// level to previous and follows the new one's link for next, and the same CRCs appear in the
// settings.
TEST_F(LevelTable, SelectingMovesCurrentToPreviousAndTakesNextFromTheLevel) {
  ASSERT_TRUE(table.Init(3));
  Level* first = Add("1_1");
  Level* second = Add("1_2");
  Add("1_3");
  // Links are held as name CRCs and turned into levels when one is selected.
  first->nextLevel = second->nameCrc;
  second->nextLevel = ZQ::CRC32::CalcIString("1_3");

  EXPECT_EQ(table.SelectLevel(0), first);  // 0: the first level
  EXPECT_EQ(table.GetPreviousLevel(), nullptr);
  EXPECT_EQ(table.GetNextLevel(), second);
  EXPECT_EQ(g_core.levelId, first->nameCrc);
  EXPECT_EQ(g_GameSettings.GetPreviousLevelCrc(), 0u);

  EXPECT_EQ(table.SelectLevel(second->nameCrc), second);
  EXPECT_EQ(table.GetPreviousLevel(), first);
  EXPECT_EQ(table.GetNextLevel(), table.GetLevelByIndex(2));
  EXPECT_EQ(g_GameSettings.GetPreviousLevelCrc(), first->nameCrc);
  EXPECT_EQ(g_GameSettings.GetNextLevelCrc(), ZQ::CRC32::CalcIString("1_3"));

  // An unknown CRC returns null and leaves the earlier selection standing.
  EXPECT_EQ(table.SelectLevel(0x12345678), nullptr);
  EXPECT_EQ(table.GetCurrentLevel(), second);
}

// Three of the six levels get a cell: (0,0), (0,1) and (2,4). The others stay in the table but not
// in the grid.
TEST_F(LevelTable, CampaignCellsComeFromIndicesAndBadIndicesAreLeftOut) {
  ASSERT_TRUE(table.Init(6));
  Level* a = Add("2_1", 0, 0);
  Level* b = Add("2_2", 0, 1);
  Level* c = Add("3_1", 2, 4);
  Add("9_1", 5, 0);   // campaign 6 in the file: outside the grid
  Add("9_2", 0, -3);  // no such mission
  Add("1_99");        // no campaign at all
  Campaign campaign;
  campaign.Init(table);
  // Counts the campaigns with at least one mission, 0 and 2. It is no upper bound for campaign
  // numbers: campaign 2 is filled while the count is 2.
  EXPECT_EQ(campaign.GetCampaignCount(), 2);
  EXPECT_EQ(campaign.GetMissionCount(0), 2);
  EXPECT_EQ(campaign.GetMissionCount(2), 1);
  EXPECT_EQ(campaign.GetLevelID(0, 0), a->nameCrc);
  EXPECT_EQ(campaign.GetLevelID(0, 1), b->nameCrc);
  EXPECT_EQ(campaign.GetLevelID(2, 4), c->nameCrc);
  struct BadCell { int campaign, mission; };
  // Cell (1,0) lies inside the grid but is empty, and the other four lie outside it. Both kinds
  // answer with the shell level.
  for (BadCell bad : {BadCell{1, 0}, BadCell{5, 0}, BadCell{0, 5}, BadCell{-1, 0}, BadCell{0, -1}})
    EXPECT_EQ(campaign.GetLevelID(bad.campaign, bad.mission), Level::kShellLevelCrc)
        << bad.campaign << ":" << bad.mission;
  int cc = 0, mm = 0;
  campaign.GetCampaignMission(c, cc, mm);
  EXPECT_EQ(cc, 2);
  EXPECT_EQ(mm, 4);
  // Level 9_1 still carries campaign index 5, yet the answer is -1 for both numbers, since it has
  // no cell. The outputs are overwritten, so the 2 and 4 from the call before don't survive.
  campaign.GetCampaignMission(table.GetLevelByIndex(3), cc, mm);
  EXPECT_EQ(cc, -1);
  EXPECT_EQ(mm, -1);
}

// Only cell (3,1) is filled. The campaign's name must be found there although mission 0 is empty.
TEST_F(LevelTable, CampaignNamesComeFromTheFirstFilledCell) {
  ASSERT_TRUE(table.Init(2));
  Level* level = Add("4_2", 3, 1);
  // The level holds string ids, and the text comes from the global string table.
  level->campaignNameId = 0xC0FFEE01;
  level->missionNameId = 0xC0FFEE02;
  StringTable::AddCopy(0xC0FFEE01, "Normandy", StringTable::kGameGlobalTable);
  StringTable::AddCopy(0xC0FFEE02, "Beach", StringTable::kGameGlobalTable);
  Campaign campaign;
  campaign.Init(table);
  EXPECT_STREQ(campaign.GetCampaignName(3), "Normandy");
  EXPECT_STREQ(campaign.GetMissionName(3, 1), "Beach");
  // An empty cell or one outside the grid gives an empty string rather than null.
  EXPECT_STREQ(campaign.GetCampaignName(0), "");
  EXPECT_STREQ(campaign.GetMissionName(3, 0), "");
  EXPECT_STREQ(campaign.GetMissionName(7, 7), "");
}

TEST_F(LevelTable, DelayedEndFinishesTheLevelAndRecordsTheCurrentCell) {
  LevelInfo& levels = Game::s_Game.levelInfo;
  ASSERT_TRUE(levels.Init(2));
  Level* level = levels.AddLevel("2_3", Level::kTypeSinglePlayer);
  level->campaignIndex = 1;
  level->missionIndex = 2;
  levels.SelectLevel(level->nameCrc);
  // The grid is built from the finished table, and the level is already selected, so the flow can
  // find the current cell when the timer runs out.
  Game::s_Game.campaign.Init(levels);

  GameFlow flow;
  // One second is 60 ticks: the first update of 30 leaves half of it, the second ends the level.
  flow.StartDelayedEndLevel(true, 1.0f);
  flow.UpdateEndTimer(30.0f);  // half a second of ticks
  EXPECT_EQ(flow.levelFinished, 0);
  flow.UpdateEndTimer(30.0f);
  EXPECT_EQ(flow.levelFinished, 1);
  EXPECT_TRUE(g_GameSettings.IsLevelCompleted());
  EXPECT_EQ(CompletedRecords(), (std::vector<std::pair<int, int>>{{1, 2}}));
  // The current level block counts from 1, so cell (1,2) is written as 2 and 3, while the finished
  // record keeps 1 and 2.
  EXPECT_EQ(g_core.currentLevel.campaign, 2);
  EXPECT_EQ(g_core.currentLevel.mission, 3);
  EXPECT_EQ(flow.endTimer, 0.0f);

  // Cleared by hand, so that a second ending would show. A timer at 0 is idle, and even 100 ticks
  // must not end the level again.
  flow.levelFinished = 0;
  flow.UpdateEndTimer(100.0f);  // idle: nothing happens
  EXPECT_EQ(flow.levelFinished, 0);

  for (float noDelay : {0.0f, -1.0f}) {  // no time to wait: the level ends at once
    GameFlow now;
    // The run above left the completed mark set, which would hide a flow that fails to set it.
    g_GameSettings.SetLevelCompleted(false);
    now.StartDelayedEndLevel(true, noDelay);
    EXPECT_EQ(now.levelFinished, 1) << noDelay;
    EXPECT_TRUE(g_GameSettings.IsLevelCompleted()) << noDelay;
    EXPECT_EQ(now.endTimer, 0.0f) << noDelay;
  }
}

// A completion is recorded only when all three hold: success, single player and the completed
// mark. The last three rows each drop one of them.
TEST_F(LevelTable, FinishingRecordsCompletionOnlyForASinglePlayerWin) {
  struct Case {
    bool success, singlePlayer, completedBit;
    size_t completions;
  };
  for (Case c : {Case{true, true, true, 1}, Case{false, true, true, 0}, Case{true, false, true, 0},
                 Case{true, true, false, 0}}) {
    // The reset leaves the current campaign at -1, the value the check below relies on. The flags
    // are set afterwards so that it can't undo them.
    g_core.TotalReset();
    SetMultiplayer(!c.singlePlayer);
    g_GameSettings.SetLevelCompleted(c.completedBit);
    GameFlow flow;
    flow.SetLevelFinished(c.success);
    // The finished state follows success alone: the third and fourth rows end as 1 although
    // nothing is recorded.
    EXPECT_EQ(flow.levelFinished, c.success ? 1 : 0);
    // A recorded completion writes the current cell's numbers into the core block.
    const bool recorded = g_core.currentLevel.campaign != -1;
    EXPECT_EQ(recorded ? 1u : 0u, c.completions);
  }
}

}  // namespace
