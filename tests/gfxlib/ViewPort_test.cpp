// Viewports: nesting, the side planes of a cut viewport, sphere tests, and whole
// frames drawn through the library (clears, a viewport inside another, the copy to
// the external frame buffer) compared with checked-in pictures.

#include <gtest/gtest.h>

#include "GraphicsFrameFixture.h"
#include "core/VOP.h"
#include "gfxlib/DynamicLoader.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/ViewPort.h"
#include "gfxlib/ViewPortPrivate.h"

using gfxtest::GraphicsFrame;
using ZQGL::ViewPort;

namespace {

class ViewPortTest : public GraphicsFrame {
 protected:
  void SetUp() override {
    GraphicsFrame::SetUp();
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
  }
  ViewPort* NewViewPort(float x, float y, float w, float h) {
    ViewPort* v = context->NewViewPort();
    v->SetShape(x, y, w, h, 0, 1);
    v->SetOrthographicScreenSpace(0, 1);
    return v;
  }
  // Two frames clearing the screen (red) and a viewport inside it (blue).
  void DrawScreenAndInnerClears() {
    ViewPort* screen = NewViewPort(0, 0, 640, 448);
    ViewPort* inner = NewViewPort(160, 112, 320, 224);
    screen->SetBackgroundColour(ZQGL::Colour{200, 40, 40, 255});
    inner->SetBackgroundColour(ZQGL::Colour{40, 40, 200, 255});
    for (int frame = 0; frame < 2; ++frame) {
      context->BeginFrame();
      screen->BeginView();
      screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
      inner->BeginView();
      inner->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
      inner->EndView();
      screen->EndView();
      context->EndFrame();
    }
    WaitForFrameEnds();
  }
};

}  // namespace

TEST_F(ViewPortTest, EndingAnInnerViewportBeginsTheOuterAgain) {
  ViewPort* a = NewViewPort(0, 0, 640, 448);
  ViewPort* b = NewViewPort(100, 100, 200, 100);
  a->BeginView();
  EXPECT_EQ(context->GetCurrentViewPort(), a);
  b->BeginView();
  EXPECT_EQ(context->GetCurrentViewPort(), b);
  EXPECT_FALSE(a->IsBegun());
  b->EndView();
  EXPECT_TRUE(a->IsBegun());
  EXPECT_EQ(context->GetCurrentViewPort(), a);
  a->EndView();
  EXPECT_EQ(context->GetCurrentViewPort(), nullptr);
  EXPECT_EQ(ZQGL::ViewPortExtension::gpFirstViewPort, a);
  context->DeleteViewPort(b);
  context->DeleteViewPort(a);
  EXPECT_EQ(ZQGL::ViewPortExtension::gpFirstViewPort, nullptr);
}

TEST_F(ViewPortTest, ViewportCutByTheContextEdgeCullsSpheresInItsHiddenPart) {
  ViewPort* v = context->NewViewPort();
  v->SetPerspective(90, 1, 1, 1000);
  v->SetShape(320, 0, 640, 448, 0, 1);  // the right half lies past the context
  const auto& p = v->Private();
  EXPECT_FLOAT_EQ(p.mGuardFraction[0], 1.0f);
  EXPECT_FLOAT_EQ(p.mGuardFraction[1], 0.0f);
  v->BeginView();
  struct Case {
    COORD3 centre;
    float radius;
    bool inside;
  };
  const Case cases[] = {
      {{-20, 0, -50}, 1, true},    // left of centre: shown
      {{20, 0, -50}, 1, false},    // right of centre: cut off
      {{0, 0, -1.5f}, 1, true},    // straddles the near plane (z -1)
      {{0, 0, 10}, 1, false},      // behind the camera
      {{0, 0, -2000}, 1, false},   // past the far plane
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v->IsSphereInView(c.centre, c.radius), c.inside) << c.centre.x << "," << c.centre.z;
  }
  v->EndView();
}

TEST_F(ViewPortTest, ClearsAndAnInnerViewportReachTheExternalFrameBuffer) {
  DrawScreenAndInnerClears();
  ExpectPicture("clear_with_inner_viewport");
}

// The clear colour is the background colour as it is: overbright, which doubles the
// last TEV stage of model draws, does not brighten it.
TEST_F(ViewPortTest, OverbrightLeavesTheClearColour) {
  ZQGL::TevStage::SetPS2StyleOverBright(true, true);
  DrawScreenAndInnerClears();
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
  ExpectPicture("clear_with_inner_viewport");
}

TEST_F(ViewPortTest, UnchangedFullScreenClearIsLeftToTheDisplayCopy) {
  ViewPort* screen = NewViewPort(0, 0, 640, 448);
  screen->SetBackgroundColour(ZQGL::Colour{30, 160, 60, 255});
  context->BeginFrame();
  screen->BeginView();
  screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);  // draws, sets the copy colour
  screen->EndView();
  context->EndFrame();
  WaitForFrameEnds();
  ExpectPicture("full_screen_clear");
  // The next frame clears nothing itself: the last copy cleared the frame buffer to
  // the colour already.
  context->BeginFrame();
  screen->BeginView();
  const uint64_t before = pipeline->Times().primitives;
  screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  screen->EndView();
  context->EndFrame();
  WaitForFrameEnds();
  EXPECT_EQ(pipeline->Times().primitives, before);
  ExpectPicture("full_screen_clear");
}

// With the render context's colour writes off a colour clear resets the alpha plane
// alone: the inner viewport's blue never reaches the picture, which is the screen's
// red alone, as when the inner viewport is not cleared at all.
TEST_F(ViewPortTest, ColourClearWithColourWritesOffKeepsTheColour) {
  ViewPort* screen = NewViewPort(0, 0, 640, 448);
  ViewPort* inner = NewViewPort(160, 112, 320, 224);
  screen->SetBackgroundColour(ZQGL::Colour{200, 40, 40, 255});
  inner->SetBackgroundColour(ZQGL::Colour{40, 40, 200, 0});
  std::vector<uint8_t> pictures[2];
  for (bool clearInner : {false, true}) {
    for (int frame = 0; frame < 2; ++frame) {
      context->BeginFrame();
      screen->BeginView();
      screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
      if (clearInner) {
        inner->BeginView();
        ZQGL::RenderContextExtensionBase::SetColourWritesEnable(false);
        inner->ClearViewPort(ZQGL::kClearColour);
        ZQGL::RenderContextExtensionBase::SetColourWritesEnable(true);
        inner->EndView();
      }
      screen->EndView();
      context->EndFrame();
    }
    WaitForFrameEnds();
    pictures[clearInner ? 1 : 0] = XfbRgb();
  }
  EXPECT_EQ(pictures[0], pictures[1]);
}

// Hand-computed: 90 degrees wide with aspect 1 scales x and y by 1, so a point as far
// to the side as in front lands on the edge; depth 0 at the near plane (1), 1 at the
// far plane (101), 0.909 at 10 (clip z (0.1 - 1.01) / 10 = -0.091).
TEST_F(ViewPortTest, TransformProjectGivesPixelsAndDepthOfAPerspectiveView) {
  ViewPort* v = context->NewViewPort();
  v->SetShape(0, 0, 640, 448, 0, 1);
  v->SetPerspective(90, 1, 1, 101);
  MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -10, 1}}};  // camera 10 back
  v->SetViewMatrix(view);
  const COORD3 in[] = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {0, 0, 9}, {0, 0, -91}};
  const COORD3 expected[] = {{320, 224, 0.909f}, {640, 224, 0.909f}, {320, 112, 0.909f}, {320, 224, 0}, {320, 224, 1}};
  COORD3 out[5];
  v->Extension().TransformProject(5, in, out);
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-3f) << i;
    EXPECT_NEAR(out[i].z, expected[i].z, 1e-4f) << i;
  }
  EXPECT_FALSE(v->IsBegun());  // begun for the call only
}

// An orthographic viewport at (100, 50), 200 x 100: its own pixels plus its origin.
TEST_F(ViewPortTest, TransformProjectOfAScreenSpaceViewportAddsItsOrigin) {
  ViewPort* v = NewViewPort(100, 50, 200, 100);
  v->BeginView();
  const COORD3 in[] = {{0, 0, 0}, {50, 25, -0.5f}, {200, 100, -1}};
  const COORD3 expected[] = {{100, 50, 0}, {150, 75, 0.5f}, {300, 150, 1}};
  COORD3 out[3];
  v->Extension().TransformProject(3, in, out);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-3f) << i;
    EXPECT_NEAR(out[i].z, expected[i].z, 1e-4f) << i;
  }
  EXPECT_TRUE(v->IsBegun());
  v->EndView();
}

namespace {

// Render methods read the global matrices through their published names as
// big-endian data; the library refreshes them when it changes a global matrix. The
// symbol pool's entries come from the game's memory, which the test starts itself.
TEST(PublishedMatrices, GlobalMatricesArePublishedBigEndian) {
  VOP_startmemory();
  const MATRIX4 saved = ZQGLInternal::gGlobalViewMatrix;
  ZQGLInternal::gGlobalViewMatrix.m[3][0] = 2.5f;
  ZQGL::SymbolInit();
  bool found = false;
  const auto* published = static_cast<const uint8_t*>(
      ZQGL::DynamicLoader::GetRegisteredVar("ZQGL::ViewPort::gpViewMatrix", found));
  ASSERT_TRUE(found);
  ASSERT_NE(published, nullptr);
  const uint8_t* element = published + (3 * 4 + 0) * 4;
  const uint32_t bits = uint32_t{element[0]} << 24 | uint32_t{element[1]} << 16 | uint32_t{element[2]} << 8 | element[3];
  EXPECT_EQ(bits, 0x40200000u);  // 2.5f
  ZQGL::SymbolShutdown();
  ZQGLInternal::gGlobalViewMatrix = saved;
  ZQGLInternal::PublishGlobalMatrices();
}

}  // namespace
