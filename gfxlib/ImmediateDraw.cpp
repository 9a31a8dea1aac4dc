/*
 * Programs the GPU for geometry whose vertices go straight into the command FIFO. A world-space
 * batch passes through SetUpImmediateBatch, which resets vertex format, matrices and lighting
 * before it picks texture or vertex colour, sends the TEV table and applies the render state. A
 * screen-space quad passes through DrawScreenQuad, which works with the identity position matrix
 * and loads its own projection. The two treat the render methods' records differently: a batch
 * clears them, while a quad records the format it has set.
 */
#include "gfxlib/ImmediateDraw.h"

#include <initializer_list>

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/Transform.h"
#include "gfxlib/VertexFormatBits.h"
#include "gfxlib/ViewPort.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

void ForgetModelRenderState() {
  ZQGL::GeoPrimStateExtension::gStateInitialized = false;
  ZQGL::GeoPrimStateExtension::gVertexFormat = 0;
  ZQGL::GeoPrimStateExtension::gVertexDataType = 0;
}

void LoadImmediateModelMatrix(const MATRIX4& model) {
  ZQGL::MultMatrix(model, gGlobalViewProjectionMatrix, gGlobalModelViewProjectionMatrix);
  ZQGL::MultMatrix(model, gGlobalViewMatrix, gGlobalModelViewMatrix);
  PublishGlobalMatrices();
  // Our matrices take row vectors on the left; the GPU's take column vectors on the
  // right, so it gets the transpose (its three rows are our first three columns).
  Mtx gpu;
  for (int row = 0; row < 3; ++row) {
    // Row vectors keep their translation in m[3][0] to m[3][2], which lands in gpu[0][3] to
    // gpu[2][3]. The product's fourth column is not sent, as a position matrix has only three
    // rows.
    for (int column = 0; column < 4; ++column) gpu[row][column] = gGlobalModelViewProjectionMatrix.m[column][row];
  }
  GXLoadPosMtxImm(gpu, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
}

void ResetImmediateLighting() {
  const GXColor white{255, 255, 255, 255};
  GXSetChanAmbColor(GX_COLOR0A0, white);
  GXSetChanMatColor(GX_COLOR0A0, white);
  ZQGL::TevStage::ResetToDefault();
  ZQGL::TARExtension::ResetTexCoordGens();
  ZQGL::TARExtension::SetNumTexGens(0);
  GXSetNumChans(1);
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
  // With lighting disabled a channel outputs its material, taken here from the vertex, so the
  // vertex colour reaches the rasteriser unchanged and the white registers above do not enter into
  // it.
  for (GXChannelID channel : {GX_COLOR0A0, GX_COLOR1A1}) {
    GXSetChanCtrl(channel, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  }
}

}  // namespace ZQGLInternal

namespace ZQGLInternal {

void UseVertexColourStage() {
  ZQGL::TevStage stage;
  // A stage computes d + (1 - c) x a + c x b, so with a, b and c at zero only d, the rasterised
  // value, remains.
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  stage.Use(0);
  ZQGL::TevStage::SetNumActiveStages(1);
}

void DescribeDirectVertices(GXVtxFmt format, bool textured) {
  // An attribute left enabled by an earlier drawer would make the GPU expect extra data in each
  // vertex and misread the stream. What is enabled here must match what is written: 16 bytes a
  // vertex, or 24 when textured.
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  if (textured) GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(format, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  if (textured) GXSetVtxAttrFmt(format, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
}

void PassTextureCoordinates() {
  ZQGL::TARExtension::SetTexCoordGen(0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  ZQGL::TARExtension::SetNumTexGens(1);
}

void BeginImmediateBatch(const MATRIX4& model, bool textured) {
  ForgetModelRenderState();
  DescribeDirectVertices(GX_VTXFMT1, textured);
  LoadImmediateModelMatrix(model);
  ResetImmediateLighting();
}

void SetUpImmediateBatch(const MATRIX4& model, const ZQGL::GeoPrimState& state, bool textured, ZQGL::TAR* texture) {
  BeginImmediateBatch(model, textured);
  // Has to follow BeginImmediateBatch, whose lighting reset sets the number of coordinate
  // generators back to 0.
  if (textured) PassTextureCoordinates();
  if (texture != nullptr) {
    texture->Use();
  } else {
    // Without a texture the stage takes the rasterised colour alone, rather than
    // sampling whatever texture map 0 last held.
    UseVertexColourStage();
  }
  ZQGL::TevStage::SetHardware();
  state.Use();
}

void SendTevTableWithoutOverBright() {
  bool colour = false, alpha = false;
  ZQGL::TevStage::GetPS2StyleOverBright(colour, alpha);
  ZQGL::TevStage::SetPS2StyleOverBright(false, false);
  ZQGL::TevStage::SetHardware();
  ZQGL::TevStage::SetPS2StyleOverBright(colour, alpha);
}

void UseScreenSpaceVertices(GXVtxFmt format, bool textured) {
  namespace Bits = ZQGL::VertexFormatBits;
  // These bits name the attributes DescribeDirectVertices enables; change the two together, or the
  // record no longer matches the GPU.
  const uint32_t recorded = Bits::kPosition | Bits::kColour0 | (textured ? Bits::Coordinate(0) : 0u);
  GXSetCurrentMtx(GX_IDENTITY);
  DescribeDirectVertices(format, textured);
  ZQGL::GeoPrimStateExtension::SetCurrentVertex(recorded, -1);
  if (textured) {
    PassTextureCoordinates();
  } else {
    ZQGL::TARExtension::SetNumTexGens(0);
  }
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

void DrawScreenQuad(float x, float y, float width, float height, float z, uint32_t colour, bool textured) {
  UseScreenSpaceVertices(GX_VTXFMT5, textured);
  GXSetCullMode(GX_CULL_NONE);
  Mtx44 ortho;
  // The projection spans exactly the rectangle, so the quad fills the current viewport: with x =
  // 100 and width = 50, 100 maps to -1 and 150 to 1.
  BuildOrtho(ortho, y, y + height, x, x + width, 0.0f, -1.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetZCompLoc(false);
  // x, y, s, t of the corners, clockwise from the top left.
  const float corners[4][4] = {
      {x, y, 0, 0}, {x + width, y, 1, 0}, {x + width, y + height, 1, 1}, {x, y + height, 0, 1}};
  GXBegin(GX_QUADS, GX_VTXFMT5, 4);
  for (const auto& corner : corners) {
    GXWriteF32(corner[0]);
    GXWriteF32(corner[1]);
    GXWriteF32(z);
    GXWriteU32(colour);
    if (textured) {
      GXWriteF32(corner[2]);
      GXWriteF32(corner[3]);
    }
  }
  GXEnd();
}

}  // namespace ZQGLInternal
