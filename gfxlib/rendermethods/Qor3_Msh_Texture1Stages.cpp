// The stage plan both single-texture mesh methods draw with: which stages a block
// appends, in order, with their konst colours and the state changes that go with
// them.

#include "gfxlib/Colour.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// A stage that reads no texture, on the given colour channel.
TevStage UntexturedStage(GXChannelID channel) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  stage.SetColourSource(channel);
  return stage;
}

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

// Claims the next konst colour for a stage that scales alpha by it.
void ClaimKonstAlpha(Texture1StagePlan& plan, TevStage& stage, uint8_t alpha) {
  const int k = plan.konstCount++;
  plan.konst[k] = GXColor{255, 255, 255, alpha};
  stage.SetKColourSel(GX_TEV_KCSEL_K0 + k);
  stage.SetKAlphaSel(GX_TEV_KASEL_K0_A + k);
}

void Append(Texture1StagePlan& plan, const TevStage& stage) { plan.stages[plan.stageCount++] = stage; }

// The irradiance stage (blocks 0 and 4) or the fade stage (block 3, only while
// fading): both scale alpha by the fade.
void AppendLightOrFade(Texture1StagePlan& plan, const Texture1StageInputs& inputs) {
  const bool lit = inputs.block != 3;
  if (!lit && !plan.fading) return;
  TevStage stage = UntexturedStage(lit ? GX_COLOR1A1 : GX_COLOR0A0);
  if (lit) {
    stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
  } else {
    stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  }
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  if (plan.fading) {
    ClaimKonstAlpha(plan, stage, FadeKonstAlpha(inputs.fadeAlpha));
    plan.switchToAlphaBlend = inputs.combineMode == 0;
    plan.setAlphaTest = true;
    plan.alphaCompareValue = 0;
  }
  Append(plan, stage);
}

TevStage AlphaMultiplyStage(bool overbrightColour) {
  TevStage stage = UntexturedStage(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO);
  // The overbright raise of the last stage takes DIVIDE_2 back to SCALE_1.
  stage.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, overbrightColour ? GX_CS_DIVIDE_2 : GX_CS_SCALE_1, true,
                    GX_TEVPREV);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  return stage;
}

}  // namespace

uint8_t FadeKonstAlpha(float alpha) {
  // A fade alpha outside 0..1 saturates rather than keeping the low byte.
  return ZQGL::TruncateToByte(255.0f * alpha);
}

Texture1StagePlan PlanTexture1Stages(const Texture1StageInputs& inputs) {
  Texture1StagePlan plan;
  plan.fading = inputs.fadeAlpha < 1.0f;
  Append(plan, TextureStage(inputs.combineMode));
  if (inputs.alphaTestAfterTexture) {
    plan.setAlphaTest = true;
    plan.alphaCompareValue = inputs.block == 0 ? 254 : 0;
  }
  if (inputs.fixedAlpha) {
    TevStage stage = UntexturedStage(GX_COLOR0A0);
    stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
    ClaimKonstAlpha(plan, stage, inputs.fixedAlphaValue);
    Append(plan, stage);
  }
  AppendLightOrFade(plan, inputs);
  if (inputs.fogStage) {
    const bool darken = inputs.combineMode == 2 || inputs.combineMode == 3;
    plan.fogStage = true;
    Append(plan, FogStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.texGenCount++), darken));
  }
  if (inputs.combineMode == 3) Append(plan, AlphaMultiplyStage(inputs.overbrightColour));
  return plan;
}

}  // namespace ZQGLInternal
