// A two-player split-screen match (`kestrel --players 2`, no --rotation) started cold
// on a copy of the demo disc whose options file, data/game.cfg, holds the start
// level's section with the map rotation keys: the level start loads the rotation they
// name (the demo disc's medley), or refuses keys that name no rotation file with a
// message and plays the start level alone.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Print.h"
#include "core/Services.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/GameLoop.h"
#include "platform/dvd/DVD.h"
#include "platform/host/HostOptions.h"
#include "script/match/MapCycle.h"
#include "script/match/MultiPlayerLevelEnder.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/PrintChannelOn.h"

namespace options_rotation {

using GameSettings::MapCycle;

// The demo disc copied to a folder of its own, with an options file of the test's;
// the game reads that disc until the copy goes.
class DiscWithOptions {
 public:
  explicit DiscWithOptions(const std::string& options) {
    char pattern[] = "/tmp/kestrel-options-disc-XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made != nullptr ? made : "/tmp/kestrel-options-disc-failed";
    std::filesystem::copy(KESTREL_DEMO_DISC, root_, std::filesystem::copy_options::recursive);
    std::ofstream(root_ / "data/game.cfg", std::ios::trunc) << "[game]\nsku=multi\n" << options;
    DVDSetDiscFolderForTest(root_.c_str());
  }
  ~DiscWithOptions() {
    DVDSetDiscFolderForTest(KESTREL_DEMO_DISC);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  DiscWithOptions(const DiscWithOptions&) = delete;
  DiscWithOptions& operator=(const DiscWithOptions&) = delete;

 private:
  std::filesystem::path root_;
};

struct LevelStart {
  bool rotationInUse = false;
  uint8_t levelCount = 0;
  int32_t variation = -1;
  std::string printed;
};

LevelStart BeginMatchLevel(const std::string& options) {
  LevelStart start;
  const kestrel::host::HostOptions before = kestrel::host::GetHostOptions();
  kestrel::host::HostOptions match = before;
  match.players = 2;
  match.rotation = -1;
  kestrel::host::SetHostOptions(match);
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  const SCoreGameSettings saved = core;
  const int32_t savedType = g_GameSettings.GetMPLevelObjectiveType();
  QorLoaderRvl& loader = *QorLoaderRvl::InstanceRvl();
  const bool savedValid = loader.IsGameDataValid();
  MapCycle* cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
  const MapCycle savedCycle = cycle != nullptr ? *cycle : MapCycle();
  loader.SetGameDataValid(false);  // a cold start
  {
    const DiscWithOptions disc(options);
    const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
    testing::internal::CaptureStdout();
    Gameloop_BeginLevel();
    start.printed = testing::internal::GetCapturedStdout();
    cycle = Xml::MapCycleHandler::GetInstance()->m_pMapCycle;
    start.rotationInUse = (core.mpSessionFlags & SCoreGameSettings::kMapCycleInUse) != 0;
    start.levelCount = cycle != nullptr ? cycle->GetLevelCount() : 0;
    start.variation = g_GameSettings.GetMapVariation();
    kestrel::test::EndLevelByChangeRequest();
  }
  MultiPlayerLevelEnder::InitClass();
  g_GameSettings.SetMPLevelObjectiveType(savedType);
  if (cycle != nullptr) *cycle = savedCycle;
  loader.SetGameDataValid(savedValid);
  std::memcpy(static_cast<void*>(&core), &saved, sizeof core);
  kestrel::host::SetHostOptions(before);
  return start;
}

TEST(OptionsRotation, TheStartLevelsSectionNamesTheRotationOrIsRefusedForTheStartLevelAlone) {
  // Loading a rotation installs its reader on the XML hooks; the tests after this one
  // start from a program that has never loaded one.
  struct RestoreReader {
    Xml::RootHandler saved = kestrel::core::g_services.xmlMapCycleHandler;
    ~RestoreReader() { kestrel::core::g_services.xmlMapCycleHandler = saved; }
  } restoreReader;
  kestrel::test::StartProgramOnDemoDisc();
  struct Case {
    const char* section;
    bool inUse;
    uint8_t levels;
    int32_t variation;  // the first level's
    const char* message;  // null: none
  };
  const Case cases[] = {
      // The demo disc's medley: team deathmatch first.
      {"[2_1]\nbUseMapCycle=true\nFlowType=1\nMapCycleFileType=3\n", true, 3, 2, nullptr},
      // A medley's file played as a tug of war.
      {"[2_1]\nbUseMapCycle=true\nFlowType=0\nMapCycleFileType=3\n", true, 1, 0,
       "MapCycle: no rotation file 3 is played as flow 0"},
      {"[2_1]\nbUseMapCycle=true\nFlowType=1\nMapCycleFileType=300\n", false, 0, 0,
       "data/game.cfg [2_1]: MapCycleFileType 300 is no map rotation file number"},
  };
  for (const Case& c : cases) {
    const LevelStart start = BeginMatchLevel(c.section);
    EXPECT_EQ(start.rotationInUse, c.inUse) << c.section;
    if (c.inUse) {
      EXPECT_EQ(start.levelCount, c.levels) << c.section;
      EXPECT_EQ(start.variation, c.variation) << c.section;
    }
    if (c.message != nullptr) {
      EXPECT_NE(start.printed.find(c.message), std::string::npos) << start.printed;
    } else {
      EXPECT_EQ(start.printed.find("MapCycle"), std::string::npos) << start.printed;
    }
  }
}

}  // namespace options_rotation
