/*
 * Turns view depth into a lookup along a ramp texture and blends by what it finds. The caller
 * builds the matrix rows, loads them for a coordinate, and uses the stage on that same coordinate.
 */
#include "gfxlib/rendermethods/FogTextureStage.h"

#include "gfxlib/TAR.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

bool FogStageWanted(float renderFlag, float fogEnable) {
  return RenderFlagSet(renderFlag) && fogEnable > 0.0f;
}

void FogTextureMatrixRows(const float modelView[4][4], const float offset[3], const float fog[4],
                          float rows[2][4]) {
  const float (*m)[4] = modelView;
  // The offset is folded into the constant term because the generator sees the stored position
  // without it. With f0 = 0.01 and f1 = 0, a depth of 50 gives s = 0.5.
  const float depthOfOffset = offset[0] * m[0][2] + offset[1] * m[1][2] + offset[2] * m[2][2] + m[3][2];
  rows[0][0] = fog[0] * m[0][2];
  rows[0][1] = fog[0] * m[1][2];
  rows[0][2] = fog[0] * m[2][2];
  rows[0][3] = fog[0] * depthOfOffset + fog[1];
  rows[1][0] = 0.0f;
  rows[1][1] = 0.0f;
  rows[1][2] = 0.0f;
  rows[1][3] = fog[2];
}

void LoadFogTextureStage(GXTexCoordID coordinate, const float rows[2][4]) {
  LoadDepthRampRows(coordinate, rows, GX_TEXMTX6);
}

void LoadDepthRampRows(GXTexCoordID coordinate, const float rows[2][4], uint32_t slot) {
  // The third row stays zero and is not loaded in the 2x4 form.
  Mtx matrix = {};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) matrix[r][c] = rows[r][c];
  }
  GXLoadTexMtxImm(matrix, slot, GX_MTX2x4);
  ZQGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX2x4, GX_TG_POS, slot, false, GX_PTIDENTITY);
}

ZQGL::TevStage FogStage(GXTexCoordID coordinate, bool darken) {
  ZQGL::TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP6, coordinate);
  stage.SetColourSource(GX_COLOR0A0);
  // A ramp alpha of 0.25 keeps 0.75 of the colour; darkening adds nothing, otherwise a quarter of
  // the ramp's colour is added.
  if (darken) {
    stage.SetColourIn(GX_CC_CPREV, GX_CC_ZERO, GX_CC_TEXA, GX_CC_ZERO);
  } else {
    stage.SetColourIn(GX_CC_CPREV, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
  }
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  return stage;
}

}  // namespace ZQGLInternal
