// Level 2_1 played from an input file that pulls the remote out and plugs it back in
// (unplug_remote_input.txt), as the game loop plays it: the pause logic stops the game
// with the controller-lost reason naming port 0 and the game draws its own warning, the
// nine-piece box with its text in the middle of the screen; plugged back in, the game
// goes on. Two runs draw the same box.

#include <gtest/gtest.h>

#include <vector>

#include "game/PauseReasons.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/Mission21Start.h"
#include "tests/support/RgbPng.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"

namespace demo_unplugged_box_test {
namespace {

constexpr int kUnplugFrame = 30;
constexpr int kReplugFrame = 70;
constexpr int kFrames = 110;
// A frame of the unplugged pause, drawn.
constexpr int kDrawnFrame = 50;

struct UnplugRun {
  std::vector<uint16_t> reasons;  // the pause reasons of each frame
  std::vector<int> ports;         // the port reported as bad
  std::vector<uint8_t> picture;
};

UnplugRun PlayTheUnplug() {
  UnplugRun run;
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/unplug_remote_input.txt");
  kestrel::test::BeginMission21(remote);
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer, 1);
  for (int frame = 0; frame < kFrames; ++frame) {
    const bool drawn = frame == kDrawnFrame;
    kestrel::test::PlayFrame(pipeline, drawn, &run.picture);
    ++remote.frame;
    run.reasons.push_back(g_PauseScreen.GetPauseReasons());
    run.ports.push_back(g_PauseScreen.GetProblemPort());
  }
  Game::s_Game.gameFlow.changeRequested = 1;
  kestrel::test::EndLevelPlayedFromInput();
  return run;
}

bool Lost(uint16_t reasons) { return (reasons & kestrel::game::kControllerLost) != 0; }

TEST(DemoUnpluggedBox, PullingTheRemoteOutPausesTheGameUnderTheGamesOwnWarningBox) {
  const UnplugRun run = PlayTheUnplug();
  ASSERT_EQ(run.reasons.size(), static_cast<size_t>(kFrames));
  for (int frame = 10; frame < kUnplugFrame; ++frame) EXPECT_FALSE(Lost(run.reasons[frame])) << frame;
  int lostAt = -1, backAt = -1;
  for (int frame = kUnplugFrame; frame < kFrames; ++frame) {
    if (lostAt < 0 && Lost(run.reasons[frame])) lostAt = frame;
    if (lostAt >= 0 && backAt < 0 && !Lost(run.reasons[frame])) backAt = frame;
  }
  ASSERT_GE(lostAt, kUnplugFrame);
  EXPECT_LE(lostAt, kUnplugFrame + 10) << "the controller checks see it within frames";
  EXPECT_LT(lostAt, kDrawnFrame);
  EXPECT_EQ(run.ports[lostAt], 0);
  ASSERT_GT(backAt, kReplugFrame) << "paused until the remote is back";
  EXPECT_LE(backAt, kReplugFrame + 20);
  // The box in the middle of the paused frame, its text in the game's font.
  ASSERT_FALSE(run.picture.empty());
  testsupport::ExpectPicture(run.picture, KESTREL_SOURCE_DIR "/tests/app/images/unplugged_box.png");
}

TEST(DemoUnpluggedBox, TwoRunsDrawTheSameBox) {
  const UnplugRun first = PlayTheUnplug();
  const UnplugRun second = PlayTheUnplug();
  EXPECT_EQ(first.reasons, second.reasons);
  ASSERT_FALSE(first.picture.empty());
  EXPECT_TRUE(first.picture == second.picture);
}

}  // namespace
}  // namespace demo_unplugged_box_test
