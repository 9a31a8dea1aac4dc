// Render-to-texture contexts: where their region lies in the frame buffer, the copy of
// the region into the target's image (read back texel by texel), the hand-over
// between the texture frame and the screen frame, and one screen frame that draws a
// texture and then lays it on the screen.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GraphicsFrameFixture.h"
#include "core/BigEndian.h"
#include "core/MemoryLibrary.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/Shape.h"
#include "gfxlib/TAR.h"
#include "gfxlib/DevicePrivate.h"
#include "gfxlib/TextureRenderContext.h"
#include "gfxlib/TextureRenderContextPrivate.h"
#include "gfxlib/ViewPort.h"
#include "platform/gx/TextureFormats.h"

using gfxtest::GraphicsFrame;
using ZQGL::Colour;
using ZQGL::TextureRenderContext;
using ZQGL::ViewPort;

namespace {

constexpr Colour kRed{200, 30, 30, 255};
constexpr Colour kGreen{30, 200, 30, 255};
constexpr Colour kBlue{30, 30, 200, 255};

class TextureRenderContextTest : public GraphicsFrame {
 protected:
  // Every clear draws, so the copies clear to the GPU's start-up copy colour (black)
  // whatever colours earlier tests cleared to.
  void SetUp() override {
    GraphicsFrame::SetUp();
    ZQGL::RenderContextExtension::SetScreenClearOptimization(false);
  }
  void TearDown() override {
    GraphicsFrame::TearDown();
    ZQGL::RenderContextExtension::SetScreenClearOptimization(true);
    if (texture != nullptr) {
      MEM_free(const_cast<void*>(texture->GetShape()));
      delete texture;
    }
  }
  // A screen of the given width whose frames are shown in step with the retrace.
  void SetUpScreen(float width) {
    context->SetSize(width, 448);
    context->SetupFrameBuffers();
    context->SetSyncToVBL(true);
  }
  // A texture context drawing into a new side x side RGBA8 texture.
  void SetUpTexture(int side) {
    void* shape = SHAPE_create(side, side, 32, 0, 0, 0, 0, 0);
    ASSERT_NE(shape, nullptr);
    auto* flags = static_cast<uint8_t*>(shape) + 12;
    kestrel::StoreBE32(flags, kestrel::LoadBE32(flags) | SHAPE_FLAG_TILED);
    texture = new ZQGL::TAR(shape);
    ASSERT_NE(texture, nullptr);
    target = device->NewTextureRenderContext();
    ASSERT_NE(target, nullptr);
    target->SetTargetTexture(texture);
  }
  static ViewPort* NewViewPort(ZQGL::RenderContextBase* owner, float x, float y, float w, float h, Colour colour) {
    ViewPort* v = owner->NewViewPort();
    v->SetShape(x, y, w, h, 0, 1);
    v->SetOrthographicScreenSpace(0, 1);
    v->SetBackgroundColour(colour);
    return v;
  }
  static void Clear(ViewPort* v) {
    v->BeginView();
    v->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    v->EndView();
  }
  // One texture frame: green, with a blue 32-pixel square at (32, 32).
  void DrawTextureFrame() {
    ViewPort* whole = NewViewPort(target, 0, 0, 128, 128, kGreen);
    ViewPort* square = NewViewPort(target, 32, 32, 32, 32, kBlue);
    target->BeginFrame();
    whole->BeginView();
    whole->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
    Clear(square);
    whole->EndView();
    target->EndFrame();
  }
  // The target's texels, row by row.
  std::vector<kestrel::gx::Texel> TargetTexels() {
    GXDrawDone();
    std::vector<kestrel::gx::Texel> texels(128 * 128);
    kestrel::gx::DecodeTextureLevel(kestrel::gx::TextureFormat::RGBA8,
                                    static_cast<const uint8_t*>(ZQGL::TARImagePixels(texture->GetShape())), 128, 128,
                                    {}, texels.data());
    return texels;
  }
  static bool Same(kestrel::gx::Texel t, Colour c) { return t.r == c.red && t.g == c.green && t.b == c.blue; }
  static bool Same(kestrel::gx::Color8 t, Colour c) { return t.r == c.red && t.g == c.green && t.b == c.blue; }

  ZQGL::TAR* texture = nullptr;
  TextureRenderContext* target = nullptr;
};

}  // namespace

TEST_F(TextureRenderContextTest, RegionLiesRightOfTheScreenImageOnlyWhenTheTextureFitsThere) {
  SetUpTexture(128);
  struct Case {
    float screenWidth;
    float expected;
  };
  const Case cases[] = {{640, 0}, {512, 512}, {576, 0}, {320, 320}};
  for (const Case& c : cases) {
    context->SetSize(c.screenWidth, 448);
    EXPECT_EQ(target->Private().GetPhysicalXOffset(), c.expected) << c.screenWidth;
  }
  float w = 0, h = 0;
  target->GetSize(w, h);
  EXPECT_EQ(w, 128.0f);
  EXPECT_EQ(h, 128.0f);
}

struct RegionCase {
  float screenWidth;
  uint32_t regionX;
};

class TextureRegionTest : public TextureRenderContextTest, public ::testing::WithParamInterface<RegionCase> {};

// The texture's picture comes from its region wherever that lies; the copy clears
// the region, and beside a narrow screen the screen image is left alone.
TEST_P(TextureRegionTest, FrameLandsInTheTargetsImageAndItsRegionIsCleared) {
  const RegionCase c = GetParam();
  SetUpScreen(c.screenWidth);
  SetUpTexture(128);
  ViewPort* screen = NewViewPort(context, 0, 0, c.screenWidth, 448, kRed);
  context->BeginFrame();
  Clear(screen);
  DrawTextureFrame();
  const std::vector<kestrel::gx::Texel> texels = TargetTexels();
  for (uint32_t y = 0; y < 128; ++y)
    for (uint32_t x = 0; x < 128; ++x) {
      const bool inSquare = x >= 32 && x < 64 && y >= 32 && y < 64;
      ASSERT_TRUE(Same(texels[y * 128 + x], inSquare ? kBlue : kGreen)) << x << "," << y;
    }
  EXPECT_TRUE(Same(buffer->ReadColor(c.regionX + 40, 40), Colour{0, 0, 0, 255}));
  EXPECT_TRUE(Same(buffer->ReadColor(200, 200), kRed));
  EXPECT_EQ(Same(buffer->ReadColor(40, 40), kRed), c.regionX != 0);
  context->EndFrame();
}

INSTANTIATE_TEST_SUITE_P(ScreenWidths, TextureRegionTest,
                         ::testing::Values(RegionCase{512, 512}, RegionCase{640, 0}),
                         [](const ::testing::TestParamInfo<RegionCase>& info) {
                           return "Screen" + std::to_string(static_cast<int>(info.param.screenWidth)) + "Wide";
                         });

TEST_F(TextureRenderContextTest, TextureFrameHandsTheGpuBackToTheScreenContext) {
  SetUpScreen(512);
  SetUpTexture(128);
  EXPECT_EQ(device->GetCurrentContext(), context);  // a new texture context is not current
  context->SetZWritesEnable(false);
  target->Extension().mDestinationAlphaOverride = true;
  target->Extension().mDestinationAlpha = true;
  context->BeginFrame();
  target->BeginFrame();
  EXPECT_EQ(device->GetCurrentContext(), target);
  EXPECT_EQ(device->GetCurrentRenderContext(), context);
  EXPECT_TRUE(ZQGL::GeoPrimStateExtension::gZWritesEnable);  // the texture context's own
  GXDrawDone();
  EXPECT_EQ(buffer->Format(), kestrel::gx::PixelFormat::RGBA6_Z24);
  target->EndFrame();
  EXPECT_EQ(device->GetCurrentContext(), context);
  EXPECT_FALSE(ZQGL::GeoPrimStateExtension::gZWritesEnable);
  GXDrawDone();
  EXPECT_EQ(buffer->Format(), kestrel::gx::PixelFormat::RGB8_Z24);
  context->EndFrame();
}

TEST_F(TextureRenderContextTest, DeletingTheOpenTextureContextLeavesTheScreenContextCurrent) {
  SetUpScreen(640);
  SetUpTexture(128);
  target->BeginFrame();
  device->DeleteTextureRenderContext(target);
  EXPECT_EQ(ZQGLInternal::DevicePrivate::gpCurrentTextureRenderContext, nullptr);
  EXPECT_EQ(device->GetCurrentRenderContext(), context);
}

// A target the copy cannot fill is left untouched instead of being written past.
TEST_F(TextureRenderContextTest, FrameWithoutACopyableTargetCopiesNothing) {
  SetUpScreen(512);
  target = device->NewTextureRenderContext();
  ASSERT_NE(target, nullptr);
  float w = -1, h = -1;
  target->GetSize(w, h);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 0.0f);
  context->BeginFrame();
  target->BeginFrame();
  target->EndFrame();  // no target texture
  void* shape = SHAPE_create(1024, 4, 32, 0, 0, 0, 0, 0);  // wider than the frame buffer
  ASSERT_NE(shape, nullptr);
  std::memset(ZQGL::TARImagePixels(shape), 0x5A, 1024 * 4 * 4);
  texture = new ZQGL::TAR(shape);
  target->SetTargetTexture(texture);
  target->BeginFrame();
  target->EndFrame();
  GXDrawDone();
  const auto* pixels = static_cast<const uint8_t*>(ZQGL::TARImagePixels(shape));
  for (uint32_t i = 0; i < 1024 * 4 * 4; ++i) ASSERT_EQ(pixels[i], 0x5A) << i;
  context->EndFrame();
}

namespace {

// Lays the texture, unfiltered and opaque, over the screen rectangle at (x, y), twice
// its size.
void DrawTextureQuad(const ZQGL::TAR& texture, float x, float y, float side) {
  GXTexObj object = texture.Extension().mTexObj;
  GXInitTexObjLOD(&object, GX_NEAR, GX_NEAR, 0.0f, 0.0f, 0.0f, false, false, GX_ANISO_1);
  GXLoadTexObj(&object, GX_TEXMAP0);
  GXSetNumChans(0);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR_NULL);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
  GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT5, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetCullMode(GX_CULL_NONE);
  Mtx44 ortho;
  ZQGLInternal::BuildOrtho(ortho, 0, 448, 0, 640, 0, -1);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetCurrentMtx(GX_IDENTITY);
  GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZMode(false, GX_ALWAYS, false);
  const float corners[4][4] = {{x, y, 0, 0}, {x + side, y, 1, 0}, {x + side, y + side, 1, 1}, {x, y + side, 0, 1}};
  GXBegin(GX_QUADS, GX_VTXFMT5, 4);
  for (const auto& c : corners) {
    GXWriteF32(c[0]);
    GXWriteF32(c[1]);
    GXWriteF32(0.0f);
    GXWriteF32(c[2]);
    GXWriteF32(c[3]);
  }
  GXEnd();
  ZQGLInternal::InvalidateRenderState();
}

}  // namespace

// The texture is drawn first in the frame, over the top left of the screen image; the
// screen's clear then covers that region and the texture is shown twice its size.
TEST_F(TextureRenderContextTest, FrameDrawsATextureAndThenShowsIt) {
  SetUpScreen(640);
  SetUpTexture(128);
  ViewPort* screen = NewViewPort(context, 0, 0, 640, 448, Colour{60, 60, 60, 255});
  context->BeginFrame();
  DrawTextureFrame();
  screen->BeginView();
  screen->ClearViewPort(ZQGL::kClearColour | ZQGL::kClearDepth);
  DrawTextureQuad(*texture, 192, 96, 256);
  screen->EndView();
  context->EndFrame();
  WaitForFrameEnds();
  ExpectPicture("rtt_texture_on_screen");
}
