// The split-screen match the options ask for: with --rotation it is played over the
// rotation file's flow; without one, or with a single player, the settings' rotation
// is left as it was; a number no rotation file has is reported.

#include <gtest/gtest.h>

#include <string>

#include "game/SCoreGameSettings.h"
#include "game/flow/SplitScreenMatch.h"
#include "script/match/MapCycle.h"
#include "tests/support/PrintChannelOn.h"

namespace {

using GameSettings::MapCycle;

TEST(SplitScreenMatch, ARotationFileTurnsTheRotationOnInItsFlow) {
  const struct {
    int players;
    int rotation;
    bool inUse;
    uint8_t flow;
    uint8_t file;
  } cases[] = {
      {2, 0, true, MapCycle::kTugOfWar, 0},  {4, 2, true, MapCycle::kTugOfWar, 2},
      {2, 3, true, MapCycle::kMedley, 3},    {3, 5, true, MapCycle::kSingleRound, 5},
      {2, -1, false, 9, 7},                  {2, 6, false, 9, 7},
      {2, 300, false, 9, 7},                 {1, 3, false, 9, 7},
  };
  for (const auto& c : cases) {
    const PrintChannelOn alerts(PRINT_CHANNEL_ALERT);
    SCoreGameSettings core;
    core.mpObjective = 9;
    core.mpMapCycleFileType = 7;
    testing::internal::CaptureStdout();
    SetUpSplitScreenMatch(core, c.players, c.rotation);
    const std::string printed = testing::internal::GetCapturedStdout();
    const bool unknown = c.players >= 2 && c.rotation >= 0 && !c.inUse;
    EXPECT_EQ(printed.find("no map rotation file has the number " + std::to_string(c.rotation)) != std::string::npos,
              unknown)
        << c.rotation << ": " << printed;
    EXPECT_EQ((core.mpSessionFlags & SCoreGameSettings::kMapCycleInUse) != 0, c.inUse) << c.rotation;
    EXPECT_EQ(core.mpObjective, c.flow) << c.rotation;
    EXPECT_EQ(core.mpMapCycleFileType, c.file) << c.rotation;
  }
}

}  // namespace
