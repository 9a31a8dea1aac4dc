// The stage plan both single-texture mesh methods draw with: which stages a block
// appends, in order, with their konst colours and the state changes that go with
// them.

#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

TevStage TextureStage(int32_t combineMode) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP0, GX_TEXCOORD0);
  stage.SetColourSource(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  const bool addHalf = combineMode == 13 || combineMode == 14;
  stage.SetColourOp(GX_TEV_ADD, addHalf ? GX_TB_ADDHALF : GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
  // Mode 0 takes alpha from the texture alone (times konst alpha, the constant 1).
  if (combineMode == 0) {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
  } else {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  }
  return stage;
}

}  // namespace

MeshStagePlan PlanTexture1Stages(const Texture1StageInputs& inputs) {
  MeshStagePlan plan;
  AppendStage(plan, TextureStage(inputs.combineMode));
  if (inputs.alphaTestAfterTexture) {
    plan.setAlphaTest = true;
    plan.alphaCompareValue = inputs.block == 0 ? 254 : 0;
  }
  if (inputs.fixedAlpha) AppendStage(plan, FixedAlphaStage(plan, inputs.fixedAlphaValue, GX_TEVPREV));
  AppendMeshTail(plan, {inputs.block != 3, inputs.fadeAlpha, inputs.combineMode, inputs.fogStage,
                        inputs.overbrightColour});
  return plan;
}

}  // namespace ZQGLInternal
