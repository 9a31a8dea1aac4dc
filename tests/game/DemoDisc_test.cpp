// The built demo disc reads cleanly with the program's readers: game.xml gives the
// level table and its one campaign, the string archives fill the shared and level
// string tables, the configuration names the product variant, and the level's
// resource stream fills the level and common data records and both drop tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/CConfigFile.h"
#include "core/CRC32.h"
#include "core/CoreThread.h"
#include "core/ORVOFileSystem.h"
#include "core/Registry.h"
#include "core/ResourceManager.h"
#include "core/Services.h"
#include "core/StringTable.h"
#include "core/XmlReader.h"
#include "game/Services.h"
#include "game/flow/Game.h"
#include "game/flow/LevelData.h"
#include "platform/dvd/DVD.h"
#include "tests/core/FileSystemTestSupport.h"
#include "tests/support/SavedHooks.h"

namespace {

namespace RM = Vantor::ResourceManager;
using System::StringTable;

class DemoDisc : public testing::Test {
 protected:
  void SetUp() override {
    kestrel::test::StartFileSystemForTests();
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    System::Registry::Manager::InitClass();
    StringTable::Shutdown();
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
    Game::s_Game.levelInfo.Release();
    FillLevelTableServices();
  }
  void TearDown() override {
    StringTable::Shutdown();
    StringTable::RemoveAll(StringTable::kGameGlobalTable);
    Game::s_Game.levelInfo.Release();
    Game::s_Game.campaign = Campaign();
    DVDSetDiscFolderForTest(nullptr);
  }

  static const Level* ReadGameXml() {
    EXPECT_TRUE(Xml::FileReader("data/game.xml"));
    return Game::s_Game.levelInfo.GetCurrentLevel();
  }
  kestrel::test::SavedHooks<kestrel::core::Services> coreHooks_{kestrel::core::g_services};
  kestrel::test::SavedHooks<kestrel::game::Services> gameHooks_{kestrel::game::g_services};
};

TEST_F(DemoDisc, GameXmlHoldsOneCampaignOfOneLevel) {
  const Level* level = ReadGameXml();
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->nameCrc, ZQ::CRC32::CalcIString("2_1"));
  EXPECT_EQ(level->type, Level::kTypeSinglePlayer);
  EXPECT_STREQ(level->GetDataPath(), "data\\2\\2_1");
  Game::s_Game.campaign.Init(Game::s_Game.levelInfo);
  EXPECT_EQ(Game::s_Game.campaign.GetLevelID(0, 0), level->nameCrc);
  EXPECT_STREQ(Game::s_Game.campaign.GetCampaignName(0), "Demo Campaign");
}

TEST_F(DemoDisc, StringArchivesFillTheSharedAndLevelTables) {
  ASSERT_NE(ReadGameXml(), nullptr);
  StringTable::LoadPlinthStringTables(1);
  EXPECT_EQ(StringTable::g_ePlinthGlobalTableStatus, StringTable::kGlobalSinglePlayer);
  EXPECT_STREQ(StringTable::Find(ZQ::CRC32::CalcString("Loading"), StringTable::kPlinthGlobalTable),
               "Loading");
  EXPECT_STREQ(StringTable::Find(ZQ::CRC32::CalcString("Objective1"), StringTable::kPlinthLevelTable),
               "Reach the farmhouse");
  EXPECT_TRUE(StringTable::LoadStringArchive("data\\shared", "stringMP.viv"));
}

TEST_F(DemoDisc, ConfigurationNamesTheProductVariant) {
  CConfigFile config("data/game.cfg");
  ASSERT_TRUE(config.SetSection("game"));
  char sku[16] = {};
  ASSERT_TRUE(config.GetString("sku", sku, sizeof sku));
  EXPECT_STREQ(sku, "multi");  // the multi-language product: the console picks the language
}

TEST_F(DemoDisc, LevelStreamFillsTheLevelRecords) {
  const Level* level = ReadGameXml();
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(Level::Reset());
  char path[256];
  std::snprintf(path, sizeof path, "%s/%s", level->GetDataPath(), "level_a.str");
  HANDLE_def* file = ORVOFileSystem::File_Open(path, 1, 100);
  ASSERT_NE(file, nullptr) << path;
  RM::StreamInstance& stream = RM::ProcessStream(file, 0);
  // The disc reads on its own thread: each step that waits for it yields a tick, so
  // a loaded machine does not run the steps out before the reads arrive.
  for (int steps = 0; !RM::IsComplete(stream) && !RM::IsFailed(stream) && steps < 100000; ++steps) {
    RM::ReadStream(stream);
    THREAD_yieldticks(1);
  }
  EXPECT_TRUE(RM::IsComplete(stream)) << RM::GetError(stream);
  RM::Terminate(stream);
  ORVOFileSystem::File_Close(file, 100);

  const LevelDataRecord& record = *Level::GetLevelData();
  EXPECT_EQ(record.GetFloat(LevelDataRecord::kFarClipDistance), 200.0f);
  EXPECT_EQ(record.GetInt(LevelDataRecord::kClearColour[2]), 128);
  EXPECT_EQ(record.GetFloat(LevelDataRecord::kBloomScaleModifier), 1.0f);
  EXPECT_EQ(Level::GetCommonData()->GetInt(0x26924DAC), 30);
  EXPECT_EQ(record.axisDropTable.categoryWeights[4], 6.0f);
  EXPECT_EQ(record.alliedDropTable.categoryWeights[4], 1.0f);
  EXPECT_EQ(record.alliedDropTable.categoryWeights[3], 100.0f);
}

}  // namespace
