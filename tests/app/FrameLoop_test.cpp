// A frame as the program runs it: the scene update moves the cameras (a shake turns
// the view), the 3D pass draws through the scene camera, publishing its matrices for
// the render methods, and slow motion slows every step after the simulation.

#include <gtest/gtest.h>

#include <cstring>

#include "core/BigEndian.h"
#include "core/CVector3.h"
#include "render/CFog.h"
#include "game/flow/FrameTiming.h"
#include "script/services/SlowMotion.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/StartUp.h"
#include "game/flow/Views.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/RenderContextPrivate.h"
#include "gfxlib/TAR.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/GpuPipeline.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "scene/CScene.h"
#include "render/CScreen.h"
#include "tests/app/ProgramStartUp.h"
#include "render/CScreenZQGL.h"
#include "ui/CPauseMenu.h"
#include "ui/CStaticScreen.h"

namespace {

using kestrel::test::StartProgramOnDemoDisc;

class LevelFrame : public testing::Test {
 protected:
  void SetUp() override {
    StartProgramOnDemoDisc();
    Gameloop_BeginLevel();
    camera_ = CScene::g_scene.GetCamera(0);
    ASSERT_NE(camera_, nullptr);
  }
  void TearDown() override { kestrel::test::EndLevelByChangeRequest(); }
  CCamera* camera_ = nullptr;
};

// The camera hangs under the player, at the player's eye.
TEST_F(LevelFrame, TheViewIsDrawnThroughTheSceneCameraWithItsMatricesPublished) {
  Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(g_pDrawContext, nullptr);
  EXPECT_EQ(g_pDrawContext->GetCamera(), camera_);
  EXPECT_EQ(CCamera::g_CameraToWorld.GetPos(), camera_->GetPosition());
  EXPECT_EQ(CCamera::g_WorldToCamera.GetPos(), camera_->GetWorldToCamera().GetPos());
}

TEST_F(LevelFrame, AShakeTurnsTheCameraDuringTheFrame) {
  const CVector3 front = camera_->GetTMLocalToWorld().GetFront();
  camera_->StartCameraShake(CCameraShaker::CameraShakeInitalizer{0.2f, 2.0f, 60.0f}, nullptr);
  Gameloop_Update(&g_StaticScreen);
  EXPECT_NE(camera_->GetTMLocalToWorld().GetFront(), front);
  EXPECT_LT(camera_->GetShaker().GetRemainingTime(), 60.0f);
}

// Slow motion shrinks the frame's step for everything after the simulation too: the
// view's fog transition, stepped in the draw, moves by the shrunk step.
TEST_F(LevelFrame, SlowMotionShrinksTheStepOfTheDrawToo) {
  CFog& fog = g_fog[0];
  const auto restartTransition = [&fog](float seconds) {
    fog.StartTransition(fog.GetColor(), fog.GetStart(), fog.GetEnd(), fog.GetRampStart() * 100.0f,
                        fog.GetRampEnd() * 100.0f, seconds);
  };
  restartTransition(10.0f);
  SlowQOR_Start(0.0f, 1000.0f, 0.0f, 0.25f, nullptr);
  const float dt = g_frameDel.load();
  Gameloop_Update(&g_StaticScreen);
  SlowQOR_Stop();
  EXPECT_NEAR(10.0f - fog.GetTransitionTimeLeft(), 0.25f * dt * CScreen::m_sTickPerSecondInv, 1e-5f);
  restartTransition(0.0f);  // no transition left running
}

// Paused by the pause button or a lost controller, the stopped scene is blurred once
// in the frame (the frame so far copied into the blur texture and laid back over it);
// paused for the tutorial or the HOME menu, or running, it is not. The blur amount the
// effect set stays as it was for the frame's end; running with no blur, the blur image
// is freed.
TEST_F(LevelFrame, APausedFrameBlursTheSceneBehindThePauseScreens) {
  ZQGL::RenderContext* context = g_screen.GetRenderContext();
  ASSERT_NE(context, nullptr);
  // The GPU draws and copies as the program's main sets it up, for this test only.
  GXDrawDone();
  kestrel::gx::EmbeddedFrameBuffer frameBuffer;
  kestrel::gx::GpuPipeline pipeline(frameBuffer);
  kestrel::gx::SetCommandSink(&pipeline);
  const struct {
    uint16_t reason;
    bool blurred;
  } cases[] = {
      {0, false},
      {CPauseMenu::PT_PAUSE_BUTTON, true},
      {CPauseMenu::PT_CONTROLLER_LOST, true},
      {CPauseMenu::PT_TUTORIAL, false},
      {CPauseMenu::PT_HOME_MENU, false},
  };
  for (const auto& c : cases) {
    // The blur image as a frame before left it, filled with a pattern.
    context->Extension().EnableMotionBlur(0.0f, true);
    const ZQGL::TAR* texture = context->Private().mpMotionBlurTexture;
    ASSERT_NE(texture, nullptr);
    const auto* header = static_cast<const uint8_t*>(texture->GetShape());
    const size_t bytes = size_t{kestrel::LoadBE16(header + 4)} * kestrel::LoadBE16(header + 6) * 2;
    auto* pixels = static_cast<uint8_t*>(ZQGL::TARImagePixels(texture->GetShape()));
    std::memset(pixels, 0xA5, bytes);
    if (c.reason != 0) g_PauseScreen.PauseGame(c.reason, 0);
    Gameloop_Update(&g_StaticScreen);
    ZQGL::RenderContextExtension::WaitForDrawsToComplete();
    if (c.reason != 0) g_PauseScreen.UnpauseGame(c.reason, 0);
    const ZQGL::TAR* after = context->Private().mpMotionBlurTexture;
    const bool copied = after == texture && (pixels[0] != 0xA5 || pixels[bytes - 1] != 0xA5);
    EXPECT_EQ(copied, c.blurred) << "pause reason " << c.reason;
    if (c.reason == 0) {
      EXPECT_EQ(after, nullptr) << "no blur image while no blur runs";
    }
    EXPECT_EQ(context->Extension().GetMotionBlurFactor(), 0.0f) << "pause reason " << c.reason;
  }
  GXDrawDone();
  kestrel::gx::SetCommandSink(nullptr);
}

}  // namespace
