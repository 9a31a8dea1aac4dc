// A frame as the program runs it: the scene update moves the cameras (a shake turns
// the view), and the 3D pass draws through the scene camera, publishing its matrices
// for the render methods.

#include <gtest/gtest.h>

#include "core/CVector3.h"
#include "game/flow/FrameLoop.h"
#include "game/flow/Views.h"
#include "render/CCamera.h"
#include "render/CDrawContext.h"
#include "render/CScene.h"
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

}  // namespace
