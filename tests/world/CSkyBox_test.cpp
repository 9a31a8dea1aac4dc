// The sky box: built from the level's sky meshes in its static storage, the screen's
// own clear switched off while it draws, and its meshes filed around the camera with
// the depth clears after them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "scene/CDestructorQueue.h"
#include "tests/render/DrawContextFixture.h"
#include "tests/render/StaticMeshFixture.h"
#include "world/CSkyBox.h"

namespace {

// A view that counts its depth clears.
class CountingDrawContext : public drawtest::ViewTestDrawContext {
 public:
  using ViewTestDrawContext::ViewTestDrawContext;
  void ClearZBuffer() override { ++depthClears; }
  int depthClears = 0;
};

class SkyBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    CSkyBox::InitClass();
    screen.SetClear(false);
  }
  void TearDown() override {
    CSkyBox::DestroyInstance();
    screen.SetClear(true);
  }
  CSkyBox::LevelSky Sky(StaticMesh* first, StaticMesh* second, const CVector3& position) {
    CSkyBox::LevelSky sky;
    sky.meshes[0] = first;
    sky.meshes[1] = second;
    for (int i = 0; i < 2; ++i) sky.meshBytes[i] = sky.meshes[i] != nullptr ? sky.meshes[i]->size.get() : 0;
    sky.position = position;
    return sky;
  }

  meshtest::LinkedMeshes meshes;
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
};

TEST_F(SkyBoxTest, WithoutAFirstMeshTheScreenClearsItselfAndNothingIsDrawn) {
  StaticMesh* second = meshes.Place(true, false, 0);
  CSkyBox* sky = CSkyBox::CreateInstance(&screen, Sky(nullptr, second, CVector3(0, 0, 0)));
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ(CSkyBox::GetInstance(), sky);
  EXPECT_FALSE(sky->IsDrawEnabled());
  EXPECT_FALSE(sky->HasSecondMesh());  // read only after a first mesh
  EXPECT_EQ(sky->GetMesh(1), nullptr);
  EXPECT_TRUE(screen.GetClear());

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CountingDrawContext context(camera, viewport, screen);
  EXPECT_TRUE(sky->IsVisible(context));
  sky->Draw(context);
  EXPECT_EQ(context.GetAllocatedCommandCount(), 0);
}

TEST_F(SkyBoxTest, AMeshTurnsTheScreenClearOffUntilTheSkyBoxIsDestroyed) {
  screen.SetClear(true);
  CSkyBox* sky = CSkyBox::CreateInstance(&screen, Sky(meshes.Place(true, false, 0), meshes.Place(false, true, 0),
                                                      CVector3(1, 2, 3)));
  EXPECT_TRUE(sky->IsDrawEnabled());
  EXPECT_TRUE(sky->HasSecondMesh());
  EXPECT_FALSE(screen.GetClear());
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(sky->GetMesh(i), nullptr);
    EXPECT_FALSE(sky->GetMesh(i)->IsFoggingEnabled());
    EXPECT_FALSE(sky->GetMesh(i)->IsLightingEnabled());
  }
  CSkyBox::DestroyInstance();
  EXPECT_EQ(CSkyBox::GetInstance(), nullptr);
  EXPECT_TRUE(screen.GetClear());
}

// A sky mesh whose image is refused (here, or without models) has nothing to draw:
// the screen goes on clearing itself instead of keeping the last frame's pixels.
TEST_F(SkyBoxTest, ARefusedOrEmptyFirstMeshKeepsTheScreensClear) {
  StaticMesh* refused = meshes.Place(true, false, 0);
  refused->instanceCount = 5;  // a count the file claims: the image is refused
  StaticMesh* empty = meshes.Place(false, false, 0);
  for (StaticMesh* image : {refused, empty}) {
    screen.SetClear(true);
    testing::internal::CaptureStdout();
    CSkyBox* sky = CSkyBox::CreateInstance(&screen, Sky(image, nullptr, CVector3(0, 0, 0)));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("the sky mesh has no model to draw"), std::string::npos);
    EXPECT_FALSE(sky->IsDrawEnabled());
    EXPECT_TRUE(screen.GetClear());
    CSkyBox::DestroyInstance();
  }
}

TEST_F(SkyBoxTest, ANewSkyBoxEndsThePreviousOneAndItsMeshes) {
  StaticMesh* image = meshes.Place(true, false, 0);
  CSkyBox::CreateInstance(&screen, Sky(image, nullptr, CVector3(0, 0, 0)));
  EXPECT_EQ(image->instanceCount.get(), 1);
  CSkyBox* sky = CSkyBox::CreateInstance(&screen, Sky(nullptr, nullptr, CVector3(0, 0, 0)));
  EXPECT_EQ(image->instanceCount.get(), -1);  // its last instance went
  EXPECT_EQ(CSkyBox::GetInstance(), sky);
  EXPECT_TRUE(screen.GetClear());
}

TEST_F(SkyBoxTest, TheMeshesFollowTheCameraPositionButNotItsTurnAndTheDepthIsClearedAfter) {
  CSkyBox* sky = CSkyBox::CreateInstance(
      &screen, Sky(meshes.Place(true, true, 0), meshes.Place(false, false, StaticMesh::kGlow), CVector3(0, 0, 5)));
  CCamera camera;
  CMatrix turned(true);
  turned.BuildRotZ(0.7f);
  turned.SetPos(CVector3(100, 50, 10));
  camera.SetTMLocalToWorld(turned);
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CountingDrawContext context(camera, viewport, screen);
  context.SetCamera(camera);
  sky->Draw(context);

  // Model 0 in the opaque bin, model 1 in the translucent one; the second mesh has no
  // model. Both at the sky position moved by the camera's, unturned.
  for (int bin : {CSkyBox::kOpaqueBin, CSkyBox::kTranslucentBin}) {
    SCOPED_TRACE(bin);
    ASSERT_EQ(context.GetBin(bin).count, 1);
    CMatrix placed;
    std::memcpy(placed.m, context.GetBin(bin).first->data, sizeof(placed.m));
    EXPECT_EQ(placed.GetPos(), CVector3(100, 50, 15));
    EXPECT_EQ(placed.GetRight(), CVector3(1, 0, 0));
    EXPECT_EQ(placed.GetFront(), CVector3(0, 1, 0));
  }
  EXPECT_EQ(context.GetBin(CSkyBox::kGlowBin).count, 0);
  EXPECT_EQ(context.GetAllocatedCommandCount(), 4);
  // Running the opaque bin draws model 0 with the matrix its command carries. The draw
  // is marked as a frame far from the current one, so releasing the model later does
  // not wait for a GPU that draws nothing here.
  const MATRIX4 savedModelMatrix = ZQGLInternal::gGlobalModelMatrix;
  const int savedFrame = ZQGL::RenderContext::gCurrentFrameNumber;
  ZQGLInternal::gGlobalModelMatrix = MATRIX4{};
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame + 4321;
  context.ExecCommands(CDrawContext::COMMANDS_FIRST_BIN);
  const MATRIX4 drawnWith = ZQGLInternal::gGlobalModelMatrix;
  ZQGL::RenderContext::gCurrentFrameNumber = savedFrame;
  ZQGLInternal::gGlobalModelMatrix = savedModelMatrix;
  EXPECT_EQ(drawnWith.m[3][0], 100.0f);
  EXPECT_EQ(drawnWith.m[3][1], 50.0f);
  EXPECT_EQ(drawnWith.m[3][2], 15.0f);
  EXPECT_EQ(drawnWith.m[0][0], 1.0f);
  for (int bin : CSkyBox::kDepthClearBins) {
    ASSERT_EQ(context.GetBin(bin).count, 1);
    CDrawContext::DrawCommandElement* clear = context.GetBin(bin).first;
    EXPECT_EQ(clear->sortKey1, 0.0f);
    clear->execute(&context, clear->args);
  }
  EXPECT_EQ(context.depthClears, 2);
}

}  // namespace
