/*
 * Builds and applies the TEV stage plan of a mesh draw, and fills in its per-vertex irradiance
 * colours. The helpers make stages and claim konst colours, a MeshStagePlan collects them, and
 * ApplyMeshStages loads the result. The order of the calls matters, because stages read the output
 * of earlier ones, and konst and generator numbers are handed out as they are claimed.
 * LightMeshVertices works apart from the plan, bounding the vertex count before it hands the
 * region to WriteIrradianceColours.
 */
#include "gfxlib/rendermethods/MeshBlockSteps.h"

#include "gfxlib/Colour.h"
#include "gfxlib/GCBuffer.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/Transform.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/IrradianceVertexLighting.h"

namespace ZQGLInternal {

using ZQGL::TevStage;

// Members take a prefix of this table, so its order is part of their layout. The normals' 6
// fraction bits make 64 equal 1.0, the same scale IrradianceVertexColour divides by.
const MemberAttribute kNormalMeshAttributes[6] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 8},   {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_TEX1, GX_TEX_ST, GX_S16, 10}, {GX_VA_TEX2, GX_TEX_ST, GX_S16, 10},
};

TevStage UntexturedStage(GXChannelID channel) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  stage.SetColourSource(channel);
  return stage;
}

void AppendStage(MeshStagePlan& plan, const TevStage& stage) {
  if (plan.stageCount < MeshStagePlan::kMaxStages) plan.stages[plan.stageCount++] = stage;
}

// A stage must claim its konst before AppendStage, which stores a copy; a later claim would not
// reach the plan. The selectors for K0 to K3 are consecutive, so adding k picks the matching one.
void ClaimKonst(MeshStagePlan& plan, TevStage& stage, GXColor colour) {
  if (plan.konstCount >= MeshStagePlan::kMaxKonst) return;
  const int k = plan.konstCount++;
  plan.konst[k] = colour;
  stage.SetKColourSel(GX_TEV_KCSEL_K0 + k);
  stage.SetKAlphaSel(GX_TEV_KASEL_K0_A + k);
}

void ClaimKonstAlpha(MeshStagePlan& plan, TevStage& stage, uint8_t alpha) {
  ClaimKonst(plan, stage, GXColor{255, 255, 255, alpha});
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

// A stage computes d plus or minus the mix of a and b by c, then scales it, with inputs given in
// the order a, b, c, d. Mode 2 is thus C0 + CPREV * APREV, mode 3 is C0 - CPREV * APREV, and mode
// 7 is 2 * CPREV * C0.
TevStage LayerBlendStage(int32_t mode) {
  TevStage stage = UntexturedStage(GX_COLOR0A0);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0);
  GXTevOp op = GX_TEV_ADD;
  GXTevScale scale = GX_CS_SCALE_1;
  // A negative mode becomes a large unsigned value and falls to the default, which mixes from C0
  // to CPREV by APREV.
  switch (static_cast<uint32_t>(mode)) {
    case 0: stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV); break;
    case 2: case 9: case 11: stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_C0); break;
    case 3:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_C0);
      op = GX_TEV_SUB;
      break;
    case 4: case 8:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_C0, GX_CC_APREV, GX_CC_ZERO);
      scale = GX_CS_SCALE_2;
      break;
    case 5: stage.SetColourIn(GX_CC_CPREV, GX_CC_C0, GX_CC_A0, GX_CC_ZERO); break;
    case 6:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_C0);
      stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
      break;
    case 7: case 13: case 14:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
      scale = GX_CS_SCALE_2;
      break;
    case 10: case 12: stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_A0, GX_CC_C0); break;
    case 15:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_A0, GX_CC_C0);
      stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO);
      break;
    case 16:
      stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_A0, GX_CC_C0);
      op = GX_TEV_SUB;
      break;
    default: stage.SetColourIn(GX_CC_C0, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO); break;
  }
  stage.SetColourOp(op, GX_TB_ZERO, scale, true, GX_TEVPREV);
  return stage;
}

TevStage TextureLayerStage(GXTexMapID map, GXTexCoordID coordinate, int32_t mode, GXTevRegID out) {
  TevStage stage;
  stage.SetTextureMapAndUVs(map, coordinate);
  stage.SetColourSource(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  const bool addHalf = mode == 13 || mode == 14;
  stage.SetColourOp(GX_TEV_ADD, addHalf ? GX_TB_ADDHALF : GX_TB_ZERO, GX_CS_SCALE_1, true, out);
  // No konst is claimed here, so mode 0 takes the konst alpha the stage already selects.
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, mode != 0 ? GX_CA_RASA : GX_CA_KONST, GX_CA_ZERO);
  stage.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, out);
  return stage;
}

TevStage FixedAlphaStage(MeshStagePlan& plan, uint8_t alpha, GXTevRegID out) {
  TevStage stage = UntexturedStage(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
  stage.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, out);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
  stage.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, out);
  ClaimKonstAlpha(plan, stage, alpha);
  return stage;
}

uint8_t FadeKonstAlpha(float alpha) {
  // A fade alpha outside 0..1 saturates rather than keeping the low byte.
  return ZQGL::TruncateToByte(255.0f * alpha);
}

void AppendMeshTail(MeshStagePlan& plan, const MeshTailInputs& inputs) {
  // A fade of exactly 1, or NaN, does not count as fading. At 0.5 the konst alpha is 127, as 127.5
  // loses its fraction.
  plan.fading = inputs.fadeAlpha < 1.0f;
  if (inputs.lit || plan.fading) {
    TevStage stage = UntexturedStage(inputs.lit ? GX_COLOR1A1 : GX_COLOR0A0);
    if (inputs.lit) {
      stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    } else {
      stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    }
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
    if (plan.fading) {
      ClaimKonstAlpha(plan, stage, FadeKonstAlpha(inputs.fadeAlpha));
      // Only mode 0 asks for the switch to alpha blending; a fade in another mode leaves the blend
      // state as it is. The alpha test against 0 drops fully transparent pixels in either case.
      plan.switchToAlphaBlend = inputs.combineMode == 0;
      plan.setAlphaTest = true;
      plan.alphaCompareValue = 0;
    }
    AppendStage(plan, stage);
  }
  if (inputs.fogStage) {
    const bool darken = inputs.combineMode == 2 || inputs.combineMode == 3;
    plan.fogStage = true;
    // The fog stage takes the current count as its generator and then raises it: with 1 in use it
    // gets GX_TEXCOORD1 and the count becomes 2. ApplyMeshStages finds it again as count - 1, so
    // no generator may be added after this.
    AppendStage(plan, FogStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.texGenCount++), darken));
  }
  // This comes last so that the multiply also covers the fogged colour.
  if (inputs.combineMode == 3) AppendStage(plan, AlphaMultiplyStage(inputs.overbrightColour));
}

int32_t TruncatedFlag(float value) {
  // NaN fails the comparison with itself. It and the out-of-range values must be caught before the
  // cast, which is undefined for them.
  if (!(value == value)) return 0;
  // As a float, 2147483647 rounds to 2147483648, the first value that no longer fits, so the test
  // has to be >= and not >.
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

namespace {

void Offset(const PCodeData& run, const MeshFields& fields, float offset[3]) {
  for (int i = 0; i < 3; ++i) offset[i] = FieldFloat(run, fields.offset, i);
}

}  // namespace

void ApplyMeshStages(const PCodeData& run, const MeshFields& fields, const MeshStagePlan& plan,
                     ZQGL::GeoPrimState& state) {
  for (int i = 0; i < plan.stageCount; ++i) plan.stages[i].Use(i);
  for (int k = 0; k < plan.konstCount; ++k) GXSetTevKColor(static_cast<GXTevKColorID>(GX_KCOLOR0 + k), plan.konst[k]);
  if (plan.switchToAlphaBlend) {
    state.SetAlphaBlendMode(ZQGL::ABM_BLEND);
    state.SetTransparencyMethod(ZQGL::TM_ALPHA);
  }
  if (plan.setAlphaTest) {
    state.SetAlphaCompareValue(plan.alphaCompareValue);
    state.SetAlphaTestMethod(ZQGL::ATM_GREATER);
  }
  if (plan.fogStage) {
    float modelView[4][4], offset[3], fog[4], rows[2][4];
    FieldMatrix(run, fields.mvMatrix, modelView);
    Offset(run, fields, offset);
    for (int i = 0; i < 4; ++i) fog[i] = FieldFloat(run, fields.fogParams, i);
    FogTextureMatrixRows(modelView, offset, fog, rows);
    LoadFogTextureStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.texGenCount - 1), rows);
  }
}

void LoadOffsetPositionMatrix(const PCodeData& run, const MeshFields& fields) {
  float offset[3];
  Offset(run, fields, offset);
  ZQGL::Transform modelView;
  FieldMatrix(run, fields.mvMatrix, modelView.GetMatrix().m);
  ZQGL::Transform position;
  position.BuildIdentity();
  position.AppendTranslate(offset[0], offset[1], offset[2]);
  // The translation has to come before the model-view matrix; in the other order Offset would be
  // added along the view axes instead of the model's.
  position.PostMult(modelView);
  LoadPositionMatrix(position.GetMatrix().m);
}

namespace {

uint32_t IrradianceVertexCount(const PCodeData& run, const MeshFields& fields, const uint8_t* region) {
  // The smallest of three limits wins: 100 reserved entries, 90 in Parameters and 96 normals give
  // 90. This keeps both the colour writes and the normal reads within their data.
  uint32_t count = ColourRegionEntries(region);
  if (FieldWord(run, fields.parameters, 1) < count) count = FieldWord(run, fields.parameters, 1);
  if (FieldCount(run, fields.directNormals) < count) count = FieldCount(run, fields.directNormals);
  return count;
}

}  // namespace

uint32_t ColourRegionEntries(const uint8_t* region) {
  const ZQGL::GCBuffer* buffer = ZQGL::RenderContextExtension::GetCurrentVolatileBuffer();
  // mcurrent is an exclusive end, so a region that starts exactly there has no entries.
  if (region == nullptr || buffer == nullptr || region < buffer->mbegin || region >= buffer->mcurrent) return 0;
  const uint8_t* end = buffer->mbegin + buffer->mcapacity;
  if (buffer->mcurrent < end) end = buffer->mcurrent;
  // Only whole colours count: 403 bytes hold 100, and the last 3 are left alone.
  return static_cast<uint32_t>(static_cast<uint64_t>(end - region) / 4);
}

void LightMeshVertices(const PCodeData& run, const MeshFields& fields) {
  uint8_t* region = *run.noUploadsVariableSize;
  const uint32_t count = IrradianceVertexCount(run, fields, region);
  if (count == 0 || FieldData(run, fields.directNormals) == nullptr || FieldData(run, fields.irradBlock) == nullptr)
    return;
  float model[4][4];
  FieldMatrix(run, fields.modelMatrix, model);
  WriteIrradianceColours(region, count, FieldData(run, fields.directNormals), model, FieldData(run, fields.irradBlock));
}

}  // namespace ZQGLInternal
