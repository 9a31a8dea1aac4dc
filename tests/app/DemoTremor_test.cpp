// Level 2_1's tremor as the game loop runs the level: the player, set down in the
// sequence trigger's volume 20 east of the time switch, sets off its sequence once. At
// once the pause menu is barred, a white flash covers the screen and falls, the camera
// shakes and the controller rumbles for a second, the frames blur, bloom is pushed and
// the game slows to half its speed and back; a second on the view goes to the static
// camera for half a second and comes back, the bloom is popped and the pause menu
// allowed again. Two runs give the same frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/MathRandom.h"
#include "effects/CBloomFilter.h"
#include "effects/CFader.h"
#include "effects/MotionBlur.h"
#include "game/flow/Game.h"
#include "game/flow/GameLoop.h"
#include "platform/wpad/HostInput.h"
#include "player/Player/Player.h"
#include "render/CCamera.h"
#include "scene/CScene.h"
#include "script/services/SlowMotion.h"
#include "tests/app/FramedInputFile.h"
#include "tests/app/LevelFrames.h"
#include "tests/app/ProgramStartUp.h"
#include "tests/support/LocalPlayerOfPort.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"
#include "tests/support/FirstFrame.h"

namespace demo_tremor_test {
namespace {

constexpr int kPoseFrame = 10;
constexpr int kFrames = 140;
const CVector3 kInTrigger(85.0f, -10.0f, 0.0f);  // level.txt

struct Frame {
  bool pauseAllowed = true;
  int flashes = 0;  // flashes the fader has been asked for in this run
  int cover = 0;    // the fader's cover alpha
  float shakeLeft = 0.0f;
  bool rumbling = false;
  bool blurring = false;
  int bloomDepth = 0;
  float timeScale = 1.0f;
  bool staticCamera = false;
  bool operator==(const Frame&) const = default;
};

Frame Sample(const Player& player, int flashesBefore) {
  Frame sample;
  sample.pauseAllowed = g_PauseScreen.IsPauseEnabled();
  sample.flashes = CFader::GetNumFlashes() - flashesBefore;
  sample.cover = CFader::GetCover().a;
  CCamera* camera = CScene::g_scene.GetCamera(0);
  sample.shakeLeft = camera != nullptr ? camera->GetShaker().GetRemainingTime() : 0.0f;
  sample.rumbling = kestrel::wpad::IsMotorRunning(0);
  sample.blurring = MotionBlur::IsBlurring();
  sample.bloomDepth = CBloomFilter::GetSingleton() != nullptr ? CBloomFilter::GetSingleton()->GetDepth(0) : -1;
  sample.timeScale = g_slowQorCrntScalar;
  sample.staticCamera = player.IsStaticCameraInUse();
  return sample;
}

std::vector<Frame> WalkIntoTheTremor() {
  kestrel::test::StartProgramOnDemoDisc();
  kestrel::test::FramedInputFile remote(KESTREL_SOURCE_DIR "/tests/app/tremor_input.txt");
  MathFunSRandom(kestrel::test::kLevelRunSeed);
  // The fader as a fresh program has it: these frames do not run the level flow's own
  // fade from black at the start of play.
  CFader::Reset();
  Gameloop_BeginLevel();
  kestrel::wpad::SetChannelSource(0, &remote);
  Game::s_Game.gameFlow.inPlay = 1;
  const int flashesBefore = CFader::GetNumFlashes();
  std::vector<Frame> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    Player* player = kestrel::test::LocalPlayerOfPort(0);
    if (player == nullptr) break;
    if (frame >= kPoseFrame) kestrel::test::PoseAvatar(*player, kInTrigger, 0.0f);
    Gameloop_Update(&g_StaticScreen);
    ++remote.frame;
    frames.push_back(Sample(*player, flashesBefore));
  }
  kestrel::test::EndLevelPlayedFromInput();
  CFader::Reset();
  return frames;
}

using testsupport::FirstFrame;

TEST(DemoTremor, TheTremorsSequenceRunsEveryScreenActionOnceAndUndoesItsOwn) {
  const std::vector<Frame> frames = WalkIntoTheTremor();
  ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
  const Frame& before = frames[kPoseFrame - 1];
  EXPECT_TRUE(before.pauseAllowed);
  EXPECT_EQ(before.cover, 0);
  EXPECT_FALSE(before.rumbling);
  EXPECT_FALSE(before.staticCamera);
  EXPECT_FLOAT_EQ(before.timeScale, 1.0f);

  // Everything that does not wait starts in one frame, a frame or two after the
  // player's arrival.
  const int started = FirstFrame(frames, kPoseFrame, [&](const Frame& f) { return f.flashes > before.flashes; });
  ASSERT_GE(started, kPoseFrame);
  EXPECT_LE(started, kPoseFrame + 3);
  const Frame& first = frames[started];
  EXPECT_FALSE(first.pauseAllowed);
  EXPECT_EQ(first.flashes, 1);
  EXPECT_GT(first.shakeLeft, 0.0f);
  EXPECT_TRUE(first.blurring);
  EXPECT_EQ(first.bloomDepth, before.bloomDepth + 1);

  // The flash rises to its half cover and falls to nothing within half a second.
  int brightest = 0;
  for (int frame = started; frame < started + 30; ++frame) brightest = std::max(brightest, frames[frame].cover);
  EXPECT_GT(brightest, 64);
  EXPECT_LE(brightest, 128);
  EXPECT_EQ(frames[started + 30].cover, 0);

  // Slowed to half, then whole speed again.
  float lowest = 1.0f;
  for (const Frame& f : frames) lowest = std::min(lowest, f.timeScale);
  EXPECT_NEAR(lowest, 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(frames.back().timeScale, 1.0f);

  // The controller rumbles from the start for about a second.
  const int rumbling = FirstFrame(frames, started, [](const Frame& f) { return f.rumbling; });
  ASSERT_GE(rumbling, started);
  EXPECT_LE(rumbling, started + 3);
  // The shake and the rumble stop; a second on (time slowed for part of it, so later
  // than 30 frames) the static camera is taken for half a second and given back.
  EXPECT_LE(frames.back().shakeLeft, 0.0f);
  EXPECT_FALSE(frames.back().rumbling);
  const int cameraOn = FirstFrame(frames, started, [](const Frame& f) { return f.staticCamera; });
  ASSERT_GT(cameraOn, started + 30);
  const int cameraOff = FirstFrame(frames, cameraOn, [](const Frame& f) { return !f.staticCamera; });
  ASSERT_GT(cameraOff, cameraOn);
  EXPECT_NEAR(cameraOff - cameraOn, 15, 2);
  // The bloom popped and the pause menu allowed with the camera's return; the trigger
  // ran once.
  EXPECT_EQ(frames[cameraOff].bloomDepth, before.bloomDepth);
  EXPECT_TRUE(frames[cameraOff].pauseAllowed);
  for (int frame = cameraOff; frame < kFrames; ++frame) {
    EXPECT_FALSE(frames[frame].staticCamera) << frame;
    EXPECT_EQ(frames[frame].flashes, 1) << frame;
  }

  const std::vector<Frame> second = WalkIntoTheTremor();
  EXPECT_TRUE(frames == second);
}

}  // namespace
}  // namespace demo_tremor_test
