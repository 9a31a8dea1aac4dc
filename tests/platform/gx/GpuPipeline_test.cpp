// GX calls drawn through every stage into the embedded frame buffer.

#include "GXTestSupport.h"
#include "platform/gx/GpuPipeline.h"

using namespace kestrel::gx;

namespace {

class GXPipeline : public gxtest::GXFixture {
 protected:
  void SetUp() override {
    GXFixture::SetUp();
    SetCommandSink(&pipeline);
  }
  EmbeddedFrameBuffer buffer;
  GpuPipeline pipeline{buffer};
};

// One unlit channel from the vertex colour; one TEV stage passing it through.
void SetUpFlatColour() {
  GXSetViewport(0, 0, 640, 528, 0, 1);
  const Mtx44 ortho = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  const Mtx identity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(identity, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  GXSetCullMode(GX_CULL_NONE);
  GXSetZMode(false, GX_ALWAYS, false);
}

void Vertex(float x, float y, uint32_t rgba) {
  GXWriteF32(x);
  GXWriteF32(y);
  GXWriteF32(-0.5f);
  GXWriteU32(rgba);
}

}  // namespace

TEST_F(GXPipeline, TriangleFromTheFifoLandsInTheFrameBuffer) {
  SetUpFlatColour();
  GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
  Vertex(-0.5f, -0.5f, 0xFF0000FF);
  Vertex(0.5f, -0.5f, 0xFF0000FF);
  Vertex(0.0f, 0.5f, 0xFF0000FF);
  Finish();
  EXPECT_EQ(pipeline.PrimitivesRefused(), 0u);
  const Color8 centre = buffer.ReadColor(320, 264);
  EXPECT_EQ(centre.r, 255);
  EXPECT_EQ(centre.g, 0);
  EXPECT_EQ(centre.b, 0);
  const Color8 corner = buffer.ReadColor(5, 5);
  EXPECT_EQ(corner.r, 0);
}

// The vertex side's settings are decoded again only after a CP or XF load: each
// triangle of a run must land where the matrix loaded just before it puts it, with
// the colour format set just before it, whatever came between, with and without
// pixel workers (which keep each primitive's settings themselves).
TEST_F(GXPipeline, EachPrimitiveDrawsWithTheVertexSettingsLoadedJustBeforeIt) {
  for (const uint32_t threads : {1u, 4u}) {
    auto frame = std::make_unique<EmbeddedFrameBuffer>();
    auto drawing = std::make_unique<GpuPipeline>(*frame, threads);
    SetCommandSink(drawing.get());
    SetUpFlatColour();
    const auto triangleAt = [](float x, uint32_t rgba) {
      GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
      Vertex(x - 0.1f, -0.1f, rgba);
      Vertex(x + 0.1f, -0.1f, rgba);
      Vertex(x, 0.1f, rgba);
    };
    triangleAt(-0.5f, 0xFF0000FF);
    triangleAt(-0.5f, 0x00FF00FF);  // no load between: over the first
    const Mtx moved = {{1, 0, 0, 0.5f}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    GXLoadPosMtxImm(moved, GX_PNMTX0);
    triangleAt(-0.5f, 0x0000FFFF);  // lands at x = 0
    // Colours of three bytes from now on: the vertices are a byte shorter.
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGB, GX_RGB8, 0);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    for (const float x : {0.4f, 0.6f, 0.5f}) {
      GXWriteF32(x - 0.5f);
      GXWriteF32(x == 0.5f ? 0.1f : -0.1f);
      GXWriteF32(-0.5f);
      GXWriteU8(255), GXWriteU8(255), GXWriteU8(0);
    }
    Finish();
    const std::string with = std::to_string(threads) + " threads";
    EXPECT_EQ(drawing->PrimitivesRefused(), 0u) << with;
    EXPECT_EQ(frame->ReadColor(160, 264), (Color8{0, 255, 0, 255})) << with;
    EXPECT_EQ(frame->ReadColor(320, 264), (Color8{0, 0, 255, 255})) << with;
    EXPECT_EQ(frame->ReadColor(480, 264), (Color8{255, 255, 0, 255})) << with;
    SetCommandSink(&pipeline);
    drawing.reset();
  }
}
