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

TEST(SplitScreenMatch, TheOptionsSetTheVariationClockAndScoreLimitOfAMatch) {
  const struct {
    int players, variation, minutes, score;
    uint8_t flags, maxTime, fragLimit;  // what the settings then hold
  } cases[] = {
      {2, 8, 5, 3, 0x83, 5, 3},     // every rule; the low flag bits stay
      {4, 15, 99, 255, 0xF3, 99, 255},
      {2, -1, 0, 0, 0x23, 7, 9},    // none given: the settings' own
      {1, 8, 5, 3, 0x23, 7, 9},     // a single player plays no match
  };
  for (const auto& c : cases) {
    SCoreGameSettings core;
    core.checkpoint.checkpointFlags = 0x23;
    core.mpMaxTime = 7;
    core.mpFragLimit = 9;
    SetSplitScreenMatchRules(core, c.players, c.variation, c.minutes, c.score);
    EXPECT_EQ(core.checkpoint.checkpointFlags, c.flags) << c.players << " " << c.variation;
    EXPECT_EQ(core.mpMaxTime, c.maxTime) << c.minutes;
    EXPECT_EQ(core.mpFragLimit, c.fragLimit) << c.score;
  }
}

}  // namespace
