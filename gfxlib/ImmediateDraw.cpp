#include "gfxlib/ImmediateDraw.h"

#include <initializer_list>

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/SymbolInit.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/Transform.h"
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
  for (GXChannelID channel : {GX_COLOR0A0, GX_COLOR1A1}) {
    GXSetChanCtrl(channel, false, GX_SRC_VTX, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  }
}

}  // namespace ZQGLInternal

namespace ZQGLInternal {

void UseVertexColourStage() {
  ZQGL::TevStage stage;
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  stage.Use(0);
  ZQGL::TevStage::SetNumActiveStages(1);
}

}  // namespace ZQGLInternal
