// Beginning a view through the graphics library: the camera frame turned into the
// library's view, the viewport shape applied again only after a change, the camera's
// projection with the viewport's skew, and the alpha clear that leaves the viewport's
// state as found.

#include <gtest/gtest.h>

#include "gfxlib/Device.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/ViewPort.h"
#include "platform/gx/CommandProcessor.h"
#include "platform/vi/VI.h"
#include "render/CCamera.h"
#include "render/CDrawContextZQGL.h"
#include "render/CScreenZQGL.h"
#include "render/CViewport.h"

namespace {

class DrawContextZQGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOP_startmemory();
    VIInit();
    kestrel::gx::CommandProcessorWaitIdle();
    device = new ZQGL::Device;
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->Init());
    renderContext = device->NewRenderContext();
    ASSERT_NE(renderContext, nullptr);
    renderContext->SetSize(640, 448);
    viewPort = renderContext->NewViewPort();
    ASSERT_NE(viewPort, nullptr);
    context = new CDrawContextZQGL(camera, viewport, screen, viewPort, 0.0f);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    delete context;
    kestrel::gx::CommandProcessorWaitIdle();
    delete device;
  }

  float Shape(int i) const {
    float s[6];
    viewPort->GetShape(s[0], s[1], s[2], s[3], s[4], s[5]);
    return s[i];
  }

  CCamera camera;
  CViewport viewport{0.0f, 0.0f, 640.0f, 448.0f, 0};
  CScreenZQGL screen{SCREEN_WIDTH_640, EFrameFormat{2}, EDepthFormat{1}};
  ZQGL::Device* device = nullptr;
  ZQGL::RenderContext* renderContext = nullptr;
  ZQGL::ViewPort* viewPort = nullptr;
  CDrawContextZQGL* context = nullptr;
};

// A perspective camera looks along +y with z up; the library's view looks along -z
// with y up. An orthographic camera draws in screen units (x across, y down, z the
// depth in front of the eye), which only lose their z sign.
TEST_F(DrawContextZQGLTest, ViewMatrixTurnsTheCameraFrameIntoTheLibraryView) {
  struct Case {
    bool perspective;
    COORD3 world, expected;
  };
  const Case cases[] = {
      {true, {1, 2, 3}, {0, 0, 0}},     // the eye
      {true, {1, 12, 3}, {0, 0, -10}},  // ahead
      {true, {1, 2, 8}, {0, 5, 0}},     // above
      {true, {4, 2, 3}, {3, 0, 0}},     // to the right
      {false, {1, 2, 3}, {0, 0, 0}},    // the eye
      {false, {1, 2, 4}, {0, 0, -1}},   // one unit in front
      {false, {5, 8, 3}, {4, 6, 0}},    // across and down the screen
  };
  for (const Case& c : cases) {
    if (c.perspective) camera.SetPerspective(0.5f, 0.4f);
    else camera.SetOrthographic(320, 224);
    camera.SetPosition(CVector3(1, 2, 3));
    camera.UpdateWorldToCamera();
    context->BeginDraw(false);
    context->EndDraw();
    COORD3 p;
    MATRIX4_vect3mult3(&c.world, &viewPort->GetViewMatrix(), &p);
    EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.perspective;
    EXPECT_NEAR(p.y, c.expected.y, 1e-5f) << c.perspective;
    EXPECT_NEAR(p.z, c.expected.z, 1e-5f) << c.perspective;
  }
}

TEST_F(DrawContextZQGLTest, ShapeIsAppliedAgainOnlyAfterTheViewportChanged) {
  context->BeginDraw(false);
  context->EndDraw();
  EXPECT_EQ(Shape(2), 640.0f);
  viewPort->SetShape(0, 0, 8, 8, 0, 1);
  context->BeginDraw(false);
  context->EndDraw();
  EXPECT_EQ(Shape(2), 8.0f);
  viewport.SetRect(100, 50, 300, 250);
  context->BeginDraw(false);
  context->EndDraw();
  EXPECT_EQ(Shape(0), 100.0f);
  EXPECT_EQ(Shape(1), 50.0f);
  EXPECT_EQ(Shape(2), 200.0f);
  EXPECT_EQ(Shape(3), 200.0f);
  EXPECT_FALSE(viewport.HasChanged());
}

TEST_F(DrawContextZQGLTest, ChangedPerspectiveIsAppliedOnceWithTheViewportSkew) {
  camera.SetPerspective(0.5f, 0.4f);
  viewport.SetOffsets(0.25f, 0.5f);
  context->BeginDraw(false);
  context->EndDraw();
  float fieldOfView = 0, aspect = 0, nearPlane = 0, farPlane = 0, skewX = 0, skewY = 0;
  viewPort->GetProjectionParameters(fieldOfView, aspect, nearPlane, farPlane);
  viewPort->GetPerspectiveOffset(skewX, skewY);
  EXPECT_EQ(viewPort->GetProjectionType(), ZQGL::kPerspective);
  EXPECT_FLOAT_EQ(fieldOfView, 1.0f * 57.2957763671875f);
  EXPECT_FLOAT_EQ(aspect, camera.GetXExtent() / camera.GetYExtent());
  EXPECT_FLOAT_EQ(skewX, -0.25f);
  EXPECT_FLOAT_EQ(skewY, 0.5f);
  EXPECT_FALSE(camera.IsProjectionChanged());
}

TEST_F(DrawContextZQGLTest, OrthographicCameraGetsScreenSpaceProjection) {
  camera.SetPerspective(0.5f, 0.4f);
  context->BeginDraw(false);
  context->EndDraw();
  camera.SetOrthographic(320, 224);
  context->BeginDraw(false);
  context->EndDraw();
  EXPECT_EQ(viewPort->GetProjectionType(), ZQGL::kOrthographic);
}

TEST_F(DrawContextZQGLTest, AlphaClearRestoresBackgroundAndColourWrites) {
  viewPort->SetBackgroundColour(ZQGL::Colour{1, 2, 3, 4});
  context->BeginDraw(false);
  context->ClearAlphaBuffer(0x1FF);
  context->EndDraw();
  EXPECT_EQ(viewPort->GetBackgroundColour(), (ZQGL::Colour{1, 2, 3, 4}));
  bool colourWrites = false;
  ZQGL::RenderContextExtensionBase::GetColourWritesEnable(colourWrites);
  EXPECT_TRUE(colourWrites);
}

}  // namespace
