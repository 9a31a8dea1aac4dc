// One frame of a level: the simulation runs only while the game is neither paused nor
// its level completed, the frame is drawn either way, the frame that finishes the
// level or asks for a change does not wait for the screen, and the next frame's delta
// is the retraces waited in ticks. Reset and power pressed during play act at the
// next frame. A single player's level is drawn once a frame from its avatar's eye, a split-screen match once per local player's view.

#include "game/flow/FrameLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/Services.h"
#include "core/UpdateVESK.h"
#include "game/CGameSettings.h"
#include "game/QorLoader.h"
#include "game/SCoreGameSettings.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/Game.h"
#include "game/flow/LevelPlayers.h"
#include "game/flow/ServiceWiring.h"
#include "game/flow/StartUp.h"
#include "platform/os/OSReset.h"
#include "platform/os/OSRestart.h"
#include "platform/os/OSThread.h"
#include "platform/vi/VI.h"
#include "player/Player/Player.h"
#include "player/PlayerMP/PlayerMP.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScreen.h"
#include "render/IRenderNode.h"
#include "scene/CScene.h"
#include "tests/render/DrawContextFixture.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"

namespace {

constexpr uint16_t kPauseReasonMenu = 0x01;

class FrameLoop : public testing::Test {
 protected:
  void SetUp() override {
    VIInit();  // the screen waits on the video retraces
    QorLoaderRvl::DestroyInstanceForTests();
    std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
    g_GameSettings.AttachCoreSettings(static_cast<SCoreGameSettings*>(QorLoader::GameData()));
    ClearTimer();
    g_GameTicks = 0.0f;
    g_logicalFrameNum = 0;
  }
  void TearDown() override {
    g_PauseScreen.UnpauseGame(0xFFFF, 0);
    Game::s_Game.gameFlow.SetLevelFinished(false);
    Game::s_Game.gameFlow.changeRequested = 0;
    g_GameSettings.AttachCoreSettings(nullptr);
    QorLoaderRvl::DestroyInstanceForTests();
  }
  static void SetLevelCompleted() {
    g_GameSettings.GetCoreSettings()->checkpoint.savePoint |= SCoreGameSettings::kLevelCompleted;
  }
  // One frame; whether its simulation ran (game time moved by the frame's delta).
  static bool Frame() {
    const float ticksBefore = g_GameTicks;
    const float delta = g_frameDel.load();
    Gameloop_Update(&g_StaticScreen);
    return g_GameTicks == ticksBefore + delta;
  }
};

TEST_F(FrameLoop, SimulationRunsOnlyUnpausedAndBeforeTheLevelIsCompleted) {
  EXPECT_TRUE(Frame());
  g_PauseScreen.PauseGame(kPauseReasonMenu, 0);
  EXPECT_FALSE(Frame());
  g_PauseScreen.UnpauseGame(kPauseReasonMenu, 0);
  EXPECT_TRUE(Frame());
  SetLevelCompleted();
  EXPECT_FALSE(Frame());
  EXPECT_EQ(g_logicalFrameNum, 4);  // every frame counts, simulated or not
}

TEST_F(FrameLoop, EveryFrameIsDrawnAndWaitsForTheScreen) {
  g_PauseScreen.PauseGame(kPauseReasonMenu, 0);
  for (int frame = 0; frame < 3; ++frame) {
    Gameloop_Update(&g_StaticScreen);
    EXPECT_EQ(Gameloop_QueryState(), LOOP_STATE_WAITED);
    EXPECT_FALSE(g_bGameLoopDrawNeedsWait);
    const float retraces = g_frameDel.load() / CScreen::m_sTickValue;
    EXPECT_GE(retraces, 1.0f);
    EXPECT_FLOAT_EQ(retraces, std::round(retraces));
  }
}

TEST_F(FrameLoop, TheFrameThatEndsTheLevelDoesNotWait) {
  const struct {
    const char* what;
    void (*end)();
  } cases[] = {
      {"level finished", [] { Game::s_Game.gameFlow.SetLevelFinished(true); }},
      {"change requested", [] { Game::s_Game.gameFlow.changeRequested = 1; }},
  };
  for (const auto& c : cases) {
    Gameloop_Update(&g_StaticScreen);
    c.end();
    Gameloop_Update(&g_StaticScreen);
    EXPECT_EQ(Gameloop_QueryState(), LOOP_STATE_UPDATING) << c.what;
    EXPECT_TRUE(g_bGameLoopDrawNeedsWait) << c.what << ": drawn, not waited for";
    Game::s_Game.gameFlow.SetLevelFinished(false);
    Game::s_Game.gameFlow.changeRequested = 0;
    Gameloop_Update(&g_StaticScreen);  // the next draw waits first
    EXPECT_EQ(Gameloop_QueryState(), LOOP_STATE_WAITED) << c.what;
  }
}

// A listed render node noting the camera of each view that draws it.
class ViewRecorder : public CPseudoRenderNode {
 public:
  bool IsRenderNodeVisible(CDrawContext&) const override { return true; }
  void Draw(CDrawContext& drawContext) override { cameras.push_back(drawContext.GetCamera()); }
  std::vector<CCamera*> cameras;
};

TEST_F(FrameLoop, ASinglePlayersLevelIsDrawnOnceAFrameFromTheAvatarsEye) {
  CCamera globalCamera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  auto* context = new drawtest::ViewTestDrawContext(globalCamera, viewport, g_screen);
  g_pDrawContext = context;
  CreateLevelPlayers();
  SceneNode* avatar = CScene::g_scene.GetAvatar(0);
  CCamera* camera = CScene::g_scene.GetCamera(0);
  ASSERT_NE(avatar, nullptr);
  ASSERT_NE(camera, nullptr);
  CMatrix start(true);
  start.SetPos(CVector3(3.0f, -4.0f, 0.5f));
  avatar->SetTMLocalToWorld(start);
  StartEveryAvatar();
  {
    ViewRecorder recorder;
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(recorder.cameras, (std::vector<CCamera*>(3, camera)));
    const CMatrix& eye = camera->GetTMLocalToWorld();
    EXPECT_EQ(camera->GetParent(), avatar);
    EXPECT_FLOAT_EQ(eye.GetPos().x, 3.0f);
    EXPECT_FLOAT_EQ(eye.GetPos().y, -4.0f);
    EXPECT_FLOAT_EQ(eye.GetPos().z, 0.5f + Player::kStandingEyeHeight);
    EXPECT_FLOAT_EQ(eye.GetFront().y, 1.0f);  // the avatar's front
  }
  CScene::g_scene.Shutdown();
  DeleteLevelPlayers();
  g_pDrawContext = nullptr;
  delete context;
}

TEST_F(FrameLoop, ASplitScreenMatchDrawsTheSceneOnceForEachLocalPlayersView) {
  CCamera globalCamera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  auto* context = new drawtest::ViewTestDrawContext(globalCamera, viewport, g_screen);
  g_pDrawContext = context;
  SCoreGameSettings& core = *g_GameSettings.GetCoreSettings();
  core.mpGameFlags |= SCoreGameSettings::kMultiplayer;
  core.mpPlayerCount = 2;
  // The scene's shutdown destroys the avatars and cameras of its slots.
  std::vector<CCamera*> cameras;
  for (int index = 0; index < 2; ++index) {
    auto* avatar = new PlayerMP;
    avatar->SetPlayerIndex(index);
    cameras.push_back(new CCamera);
    CScene::g_scene.AddAvatar(avatar);
    CScene::g_scene.AddCamera(cameras.back());
  }
  {
    ViewRecorder recorder;
    Frame();
    EXPECT_EQ(recorder.cameras, cameras);
  }
  CScene::g_scene.Shutdown();
  core.mpGameFlags &= ~SCoreGameSettings::kMultiplayer;
  core.mpPlayerCount = 0;
  g_pDrawContext = nullptr;
  delete context;
}

int g_restarts = 0;
int g_exitStatus = -1;

// Runs the console's keep-alive step on a platform thread of its own, as the level
// loader's background thread does while it waits.
void KeepAliveOnAnotherThread() {
  static OSThread thread;
  alignas(32) static uint8_t stack[4096];
  ASSERT_TRUE(OSCreateThread(&thread, [](void*) -> void* { UpdateVESK(); return nullptr; },
                             nullptr, stack + sizeof stack, sizeof stack, 16, 0));
  OSResumeThread(&thread);
  OSJoinThread(&thread, nullptr);
}

// The buttons are pressed from a thread of their own, as the signal watcher does, and
// the game's own poll runs in the frame; the process steps are replaced so that the
// test sees the restart or shutdown instead of leaving. Another thread's keep-alive
// step leaves the press to the game's thread.
TEST_F(FrameLoop, ResetAndPowerPressedDuringPlayActAtTheNextFrames) {
  const struct {
    const char* what;
    void (*press)();
    int framesToAct;  // reset acts when the button is seen released
    int restarts;
    int exitStatus;
  } cases[] = {
      {"power", OSPressPowerButton, 1, 0, 0},
      {"reset", OSPressResetButton, 2, 1, -1},
  };
  auto& core = kestrel::core::g_services;
  const auto previousPoll = core.pollResetAndPower;
  core.pollResetAndPower = PollResetAndPower;
  const OSRestartHooks previousHooks =
      OSSetRestartHooks({.stopPlatform = [] {},
                         .execute = [](const std::vector<std::string>&) { ++g_restarts; },
                         .exitProcess = [](int status) { g_exitStatus = status; }});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QorLoaderRvl::DestroyInstanceForTests();
    QorLoaderRvl::InstanceRvl()->Initialize();  // installs the power callback
    g_restarts = 0;
    g_exitStatus = -1;
    Frame();
    EXPECT_EQ(g_restarts + g_exitStatus, -1) << "nothing pressed, nothing done";
    std::thread(c.press).join();
    KeepAliveOnAnotherThread();
    EXPECT_EQ(g_restarts + g_exitStatus, -1) << "acted on the loader's thread";
    for (int frame = 0; frame < c.framesToAct; ++frame) Frame();
    EXPECT_EQ(g_restarts, c.restarts);
    EXPECT_EQ(g_exitStatus, c.exitStatus);
    VISetBlack(false);
    VIFlush();
  }
  OSSetRestartHooks(previousHooks);
  core.pollResetAndPower = previousPoll;
  std::memset(OSGetPersistentBlock(), 0, kOSPersistentBlockSize);
}

}  // namespace
