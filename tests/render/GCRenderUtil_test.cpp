// The full-screen pass toolkit on the software GPU: the scoped graphics-state save, the
// frame-buffer texture's copy extents, and a screen rectangle saved into a texture and
// drawn back unchanged.

#include <gtest/gtest.h>

#include "render/GCRenderUtil.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "tests/gfxlib/GraphicsFrameFixture.h"

namespace {

using GCRenderUtil::CTextureBuffer;
using GCRenderUtil::CTextureRenderViewport;
using GCRenderUtil::GraphicStateSave;

// The array sizes are those the GX getters fill: the projection type with six matrix terms, and
// the viewport's origin, size and depth range.
struct GraphicState {
  float projection[7];
  float viewport[6];
  bool overBright[2];
  bool fog;
};

class GCRenderUtilTest : public gfxtest::GraphicsFrame {
 protected:
  // Reads the state back from GX and the library instead of remembering what was set, so a
  // comparison sees what a restore really left behind.
  GraphicState Read() {
    GraphicState state{};
    GXGetProjectionv(state.projection);
    GXGetViewportv(state.viewport);
    ZQGL::TevStage::GetPS2StyleOverBright(state.overBright[0], state.overBright[1]);
    state.fog = context->GetExtensionBase().GetFogEnable();
    return state;
  }
  // Compares floats exactly, with no tolerance: a restore has to put back the same values, not
  // recompute close ones.
  static void ExpectSame(const GraphicState& a, const GraphicState& b) {
    for (int i = 0; i < 7; ++i) EXPECT_EQ(a.projection[i], b.projection[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.viewport[i], b.viewport[i]) << i;
    EXPECT_EQ(a.overBright[0], b.overBright[0]);
    EXPECT_EQ(a.overBright[1], b.overBright[1]);
    EXPECT_EQ(a.fog, b.fog);
  }
  // A state unlike the one RestoreRegion and the tests' changes set.
  void SetKnownState() {
    // GX keeps six terms of a perspective matrix. They are all nonzero and different here, the
    // off-centre ones included, so a term that is lost or swapped shows up.
    Mtx44 perspective = {};
    perspective[0][0] = 1.5f;
    perspective[0][2] = 0.25f;
    perspective[1][1] = 2.0f;
    perspective[1][2] = -0.125f;
    perspective[2][2] = -1.01f;
    perspective[2][3] = -2.02f;
    perspective[3][2] = -1.0f;
    GXSetProjection(perspective, GX_PERSPECTIVE);
    GXSetViewport(10.0f, 20.0f, 300.0f, 200.0f, 0.25f, 0.75f);
    ZQGL::TevStage::SetPS2StyleOverBright(true, false);
    context->GetExtensionBase().SetFogEnable(true);
  }
  // Changes each part of the state SetKnownState sets: projection, viewport, both over-bright
  // flags and fog. If one is not restored, ExpectSame fails.
  void Disturb() {
    Mtx44 ortho;
    ZQGLInternal::BuildOrtho(ortho, 0.0f, 448.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetViewport(0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 1.0f);
    ZQGL::TevStage::SetPS2StyleOverBright(false, true);
    context->GetExtensionBase().SetFogEnable(false);
  }
};

TEST_F(GCRenderUtilTest, AScopedSaveRestoresTheStateExactly) {
  SetKnownState();
  const GraphicState before = Read();
  {
    GraphicStateSave saved(true);
    EXPECT_TRUE(saved.IsSaved());
    Disturb();
    // Set inside the scope, so finding it false afterwards shows that the end of the scope cleared
    // it.
    ZQGL::GeoPrimStateExtension::gStateInitialized = true;
  }
  ExpectSame(Read(), before);
  // The next library draw sends its vertex set-up again.
  EXPECT_FALSE(ZQGL::GeoPrimStateExtension::gStateInitialized);
  EXPECT_EQ(ZQGL::GeoPrimStateExtension::gVertexFormat, 0u);

  // Built with false, it restores nothing.
  {
    GraphicStateSave unsaved(false);
    EXPECT_FALSE(unsaved.IsSaved());
    Disturb();
  }
  // The first block left the known state, with a width of 300 and fog on. Seeing 640 and no fog
  // means the second block's changes stayed.
  const GraphicState after = Read();
  EXPECT_EQ(after.viewport[2], 640.0f);
  EXPECT_FALSE(after.fog);
}

TEST_F(GCRenderUtilTest, AGrabSetsTheExtentTheCopyFills) {
  CTextureBuffer buffer;
  ASSERT_TRUE(buffer.Create(512, 256, 32));
  EXPECT_EQ(buffer.GetShapeW(), 512);
  EXPECT_EQ(buffer.GetShapeH(), 256);
  ASSERT_NE(buffer.GetTexture(), nullptr);
  struct Case {
    bool halfSize;
    float s1, t1;
  };
  // The extent is the copied size over the texture size: 320 / 512 = 0.625 and 240 / 256 = 0.9375.
  // At half size the copy is 160 by 120, which halves both.
  for (const Case& c : {Case{false, 0.625f, 0.9375f}, Case{true, 0.3125f, 0.46875f}}) {
    buffer.GrabEFB(GCRenderUtil::CRectRegion{0, 0, 320, 240}, GX_TF_RGBA8, c.halfSize, false, true, false);
    const float* extent = buffer.GetExtent();
    EXPECT_EQ(extent[0], 0.0f);
    EXPECT_EQ(extent[1], 0.0f);
    EXPECT_FLOAT_EQ(extent[2], c.s1) << c.halfSize;
    EXPECT_FLOAT_EQ(extent[3], c.t1) << c.halfSize;
  }
  buffer.Destroy();
  buffer.Destroy();  // safe twice
  EXPECT_EQ(buffer.GetShape(), nullptr);
  EXPECT_EQ(buffer.GetShapeW(), 0);
}

// Paints a white square, saves it, paints it blue and restores it. White in the finished frame
// therefore proves that the saved pixels were drawn back.
TEST_F(GCRenderUtilTest, ASavedRegionIsDrawnBackUnchanged) {
  context->SetupFrameBuffers();
  context->SetSyncToVBL(true);
  ZQGL::ViewPort* screen = context->NewViewPort();
  screen->SetShape(0, 0, 640, 448, 0, 1);
  screen->SetOrthographicScreenSpace(0, 1);
  screen->SetBackgroundColour(ZQGL::Colour{0, 0, 0, 255});
  ZQGL::ViewPort* square = context->NewViewPort();
  square->SetShape(100, 100, 128, 64, 0, 1);
  square->SetOrthographicScreenSpace(0, 1);
  square->SetBackgroundColour(ZQGL::Colour{255, 255, 255, 255});

  CTextureBuffer buffer;
  ASSERT_TRUE(buffer.Create(128, 64, 32));
  CTextureRenderViewport region(100, 100, 128, 64, &buffer);
  context->BeginFrame();
  screen->BeginView();
  screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  square->BeginView();
  square->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  square->EndView();
  // Must come after the white clear and before the blue one, since the region copies what the
  // frame buffer holds at this moment.
  region.SaveRegion(false);
  // Paint over it, then put it back.
  square->SetBackgroundColour(ZQGL::Colour{0, 0, 255, 255});
  square->BeginView();
  square->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  square->EndView();
  // RestoreRegion draws with settings of its own, so a distinctive state is set first to show that
  // it puts the caller's back. The bilinear filter below does the same for the texture.
  SetKnownState();
  ZQGL::TAR* texture = buffer.GetTexture();
  ASSERT_TRUE(texture->SetFilterMode(ZQGL::FM_BILINEAR));
  const GraphicState before = Read();
  region.RestoreRegion();
  ExpectSame(Read(), before);
  // Starts from the other mode, so the bilinear result has to come from GetFilterMode.
  ZQGL::FilterMode filter = ZQGL::FM_POINT;
  ASSERT_TRUE(texture->GetFilterMode(filter));
  EXPECT_EQ(filter, ZQGL::FM_BILINEAR);
  screen->EndView();
  context->EndFrame();
  WaitForFrameEnds();

  const std::vector<uint8_t> rgb = XfbRgb();
  auto pixel = [&](int x, int y) { return &rgb[(size_t{static_cast<size_t>(y)} * 640 + x) * 3]; };
  // The square covers x 100 to 227 and y 100 to 163. The samples lie one pixel inside two opposite
  // corners and at its centre.
  for (auto [x, y] : {std::pair{101, 101}, std::pair{164, 132}, std::pair{226, 162}}) {
    const uint8_t* p = pixel(x, y);
    // Red and green are the telling channels, since blue is full in both the white and the blue
    // square.
    EXPECT_GT(p[0], 235) << x << "," << y;
    EXPECT_GT(p[2], 235) << x << "," << y;
    EXPECT_GT(p[1], 235) << x << "," << y;
  }
  // Outside the rectangle the frame is untouched.
  EXPECT_LT(pixel(300, 300)[0], 20);
}

}  // namespace
