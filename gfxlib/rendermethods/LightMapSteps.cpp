/*
 * Sets up the state a light-mapped mesh draw needs: the lighting of colour channel 0 and the
 * texture-coordinate matrices of its layers. SetLightMapChannels picks between the frame's
 * channels and SetLightMapLighting, which turns the light block into GX light objects and returns
 * a mask of them. BindLayer handles one layer, binding its texture on request and then passing its
 * matrix down through LoadLayerTextureMatrix to LoadLayerTextureMatrixAt.
 */
#include "gfxlib/rendermethods/LightMapSteps.h"

#include "gfxlib/Colour.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"

namespace ZQGLInternal {

namespace {

// How far along its direction a directional light is placed.
constexpr float kLightDistance = 1048576.0f;

GXColor LightColour(const PCodeData& run, int field, int first) {
  return GXColor{ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, first)),
                 ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, first + 1)),
                 ZQGL::TruncateToByte(255.0f * FieldFloat(run, field, first + 2)), 255};
}

}  // namespace

uint32_t SetLightMapLighting(const PCodeData& run, int mvField, int viewField, int lightField) {
  float modelView[4][4], view[4][4];
  FieldMatrix(run, mvField, modelView);
  LoadNormalMatrix(modelView);
  FieldMatrix(run, viewField, view);
  GXSetNumChans(1);
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  GXSetChanAmbColor(GX_COLOR0A0, LightColour(run, lightField, 24));
  uint32_t mask = 0;
  for (int i = 0; i < 3; ++i) {
    const GXColor colour = LightColour(run, lightField, 12 + 4 * i);
    // The test is on the converted bytes, so a faint light also drops out: 0.003 in each channel
    // becomes 0.765 and truncates to 0. Its mask bit stays clear and the others keep their
    // numbers, so lights 0 and 2 alone give mask 5.
    if (colour.r + colour.g + colour.b == 0) continue;
    float d[4];
    for (int k = 0; k < 4; ++k) d[k] = FieldFloat(run, lightField, 4 * i + k);
    // The direction through the view matrix with its translation row taken as (0, 0, 0, 1).
    float p[3];
    for (int c = 0; c < 3; ++c) p[c] = kLightDistance * (d[0] * view[0][c] + d[1] * view[1][c] + d[2] * view[2][c]);
    GXLightObj light{};
    GXInitLightColor(&light, colour);
    GXInitLightPos(&light, p[0], p[1], p[2]);
    GXInitLightDir(&light, p[0], p[1], p[2]);
    GXInitLightSpot(&light, 360.0f, GX_SP_FLAT);
    // Distance attenuation is off, so the far placement does not dim the light.
    GXInitLightDistAttn(&light, 3000.0f, 1.0f, GX_DA_OFF);
    GXLoadLightObjImm(&light, static_cast<GXLightID>(1u << i));
    mask |= 1u << i;
  }
  GXSetChanCtrl(GX_COLOR0, true, GX_SRC_REG, GX_SRC_VTX, mask, GX_DF_CLAMP, GX_AF_NONE);
  // Alpha is not lit; it passes straight from the vertex colour.
  GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  return mask;
}

void SetLightMapChannels(const PCodeData& run, const StaticData& statics, int block, int mvField, int viewField,
                         int lightField) {
  if (block == 3) {
    SetFrameChannels(statics);
  } else {
    SetLightMapLighting(run, mvField, viewField, lightField);
  }
  ZQGL::TevStage::SetPS2StyleOverBright(true, false);
}

void BindLayer(const PCodeData& run, int layer, int textureField, int matrixField) {
  if (run.bindTexture[layer]) {
    // With no texture data the bind is skipped, but the matrix below is still loaded.
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, textureField))) {
      if (layer == 0) {
        texture->Use();
      } else {
        texture->Extension().Use(static_cast<GXTexMapID>(GX_TEXMAP0 + layer), static_cast<unsigned>(layer));
      }
    }
  }
  LoadLayerTextureMatrix(run, layer, matrixField);
}

void LoadLayerTextureMatrix(const PCodeData& run, int layer, int matrixField) {
  // A 3x4 matrix takes three rows of matrix memory, hence the step of 3: layer 2 uses GX_TEXMTX0 +
  // 6.
  LoadLayerTextureMatrixAt(run, layer, matrixField, GX_TEXMTX0 + 3 * static_cast<uint32_t>(layer));
}

void LoadLayerTextureMatrixAt(const PCodeData& run, int layer, int matrixField, uint32_t id) {
  float a[4][4];
  FieldMatrix(run, matrixField, a);
  LoadTextureMatrix(a, id, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0 + layer, GX_TG_MTX3x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + layer),
                                     id, false, GX_PTIDENTITY);
}

}  // namespace ZQGLInternal
