// A frame as the program runs it: the scene update moves the cameras (a shake turns
// the view), the 3D pass draws through the scene camera, publishing its matrices for
// the render methods, and slow motion slows every step after the simulation.

#include <gtest/gtest.h>

#include "core/CVector3.h"
#include "effects/CFog.h"
#include "game/flow/FrameTiming.h"
#include "game/flow/SlowMotion.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Views.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScene.h"
#include "render/CScreen.h"
#include "tests/app/ProgramStartUp.h"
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

TEST_F(LevelFrame, TheViewIsDrawnThroughTheSceneCameraWithItsMatricesPublished) {
  camera_->SetPosition(CVector3(10.0f, 20.0f, 30.0f));
  Gameloop_Update(&g_StaticScreen);
  ASSERT_NE(g_pDrawContext, nullptr);
  EXPECT_EQ(g_pDrawContext->GetCamera(), camera_);
  EXPECT_EQ(CCamera::g_CameraToWorld.GetPos(), CVector3(10.0f, 20.0f, 30.0f));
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

}  // namespace
