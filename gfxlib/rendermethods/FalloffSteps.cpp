/*
 * Splits the falloff between the lighting hardware, which works out a factor per vertex, and
 * texture stages, which mix the colours by it. SetFalloffChannel and AppendFalloffStages must be
 * given the same colours, and the layer stages must be appended first, since the falloff
 * multiplies what they leave in the previous-stage register.
 */
#include "gfxlib/rendermethods/FalloffSteps.h"

#include "gfxlib/Colour.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

uint8_t Byte(float value) { return ZQGL::TruncateToByte(255.0f * value); }

}  // namespace

FalloffColours LoadFalloffColours(const PCodeData& run, int startField, int endField) {
  FalloffColours colours{};
  for (int i = 0; i < 4; ++i) {
    colours.start[i] = FieldFloat(run, startField, i);
    colours.end[i] = FieldFloat(run, endField, i);
  }
  return colours;
}

// The factor is E.a + (S.a - E.a) x max(0, cosine). With S.a = 1 and E.a = 0.25 it is 1 facing the
// eye, 0.625 at a cosine of 0.5 and 0.25 edge-on.
void SetFalloffChannel(const FalloffColours& c) {
  GXSetNumChans(2);
  // Material alpha is full so that it does not scale the lit factor.
  GXSetChanMatColor(GX_COLOR1A1, GXColor{Byte(c.start[0]), Byte(c.start[1]), Byte(c.start[2]), 255});
  GXSetChanAmbColor(GX_COLOR1A1, GXColor{0, 0, 0, Byte(c.end[3])});
  // Only colour and position: the eye at the view origin, no spot or attenuation.
  GXLightObj eye{};
  GXInitLightColor(&eye, GXColor{255, 255, 255, Byte(c.start[3] - c.end[3])});
  GXInitLightPos(&eye, 0.0f, 0.0f, 0.0f);
  GXLoadLightObjImm(&eye, GX_LIGHT7);
  // Colour is left unlit, so S.rgb reaches the stages unchanged; only alpha is lit.
  GXSetChanCtrl(GX_COLOR1, false, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_ALPHA1, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7, GX_DF_CLAMP, GX_AF_NONE);
}

int AppendFalloffLayers(MeshStagePlan& plan, bool twoLayers, int32_t mode0, int32_t mode1, uint32_t fixedBits,
                        uint8_t fixedAlpha0, uint8_t fixedAlpha1) {
  const bool fixed0 = (fixedBits & 1) != 0, fixed1 = twoLayers && (fixedBits & 2) != 0;
  // With two layers, layer 0 must end in register 0 for the blend. A fixed alpha delays that move
  // by one stage.
  const GXTevRegID layer0Out = twoLayers && !fixed0 ? GX_TEVREG0 : GX_TEVPREV;
  AppendStage(plan, TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, mode0, layer0Out));
  if (fixed0) AppendStage(plan, FixedAlphaStage(plan, fixedAlpha0, twoLayers ? GX_TEVREG0 : GX_TEVPREV));
  if (!twoLayers) return 0;
  const int layer1Stage = plan.stageCount;
  AppendStage(plan, TextureLayerStage(GX_TEXMAP1, GX_TEXCOORD1, mode1, GX_TEVPREV));
  if (fixed1) AppendStage(plan, FixedAlphaStage(plan, fixedAlpha1, GX_TEVPREV));
  AppendStage(plan, LayerBlendStage(mode1));
  return layer1Stage;
}

void AppendFalloffStages(MeshStagePlan& plan, const FalloffColours& c) {
  // An exact comparison: with equal colours the mix is the same for any factor, so one multiply is
  // enough.
  const bool equal = c.start[0] == c.end[0] && c.start[1] == c.end[1] && c.start[2] == c.end[2];
  if (equal) {
    TevStage stage = UntexturedStage(GX_COLOR1A1);
    stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
    AppendStage(plan, stage);
    return;
  }
  TevStage ramp = UntexturedStage(GX_COLOR1A1);
  // Gives E (1 - f) + S f: for E = 0.2, S = 1 and f = 0.25 that is 0.4. It goes to register 2 so
  // that the textured colour stays in place for the next stage.
  ramp.SetColourIn(GX_CC_KONST, GX_CC_RASC, GX_CC_RASA, GX_CC_ZERO);
  ramp.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG2);
  ramp.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
  ramp.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG2);
  ClaimKonst(plan, ramp, GXColor{Byte(c.end[0]), Byte(c.end[1]), Byte(c.end[2]), Byte(c.end[3])});
  AppendStage(plan, ramp);
  TevStage apply = UntexturedStage(GX_COLOR1A1);
  apply.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C2, GX_CC_ZERO);
  // The alpha was already multiplied by the factor in the ramp stage and is only passed on here.
  apply.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A2);
  AppendStage(plan, apply);
}

}  // namespace ZQGLInternal
