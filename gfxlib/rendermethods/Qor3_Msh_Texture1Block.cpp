// The computation blocks of both single-texture mesh methods: run state on a change
// of method or block (colour channels, overbright, texture-coordinate matrix, fog
// ramp, hardware fog off), the planned stages, irradiance colours for the lit
// blocks, the position matrix, the texture and the draw, with the primitive's state
// saved around a fading draw.

#include "gfxlib/GCBuffer.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "gfxlib/Transform.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/IrradianceVertexLighting.h"
#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// A float flag truncated toward zero; values beyond the 32-bit range saturate.
int32_t TruncatedFlag(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}

ZQGL::TAR* FieldTexture(const PCodeData& run, int field) {
  return reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

// GeomName_MatAnim0 transposed at GX_TEXMTX0: (u, v, 1, 1) -> (u', v', q).
void LoadTextureCoordinateMatrix(const PCodeData& run) {
  float a[4][4];
  FieldMatrix(run, kTexture1MatAnim0, a);
  Mtx matrix;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) matrix[r][c] = a[c][r];
  }
  GXLoadTexMtxImm(matrix, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0, false, GX_PTIDENTITY);
}

void Offset(const PCodeData& run, float offset[3]) {
  for (int i = 0; i < 3; ++i) offset[i] = FieldFloat(run, kTexture1Offset, i);
}

// A vertex p lands at (p + Offset) x MVMatrix.
void LoadTexture1PositionMatrix(const PCodeData& run) {
  float offset[3];
  Offset(run, offset);
  ZQGL::Transform modelView;
  FieldMatrix(run, kTexture1MVMatrix, modelView.GetMatrix().m);
  ZQGL::Transform position;
  position.BuildIdentity();
  position.AppendTranslate(offset[0], offset[1], offset[2]);
  position.PostMult(modelView);
  LoadPositionMatrix(position.GetMatrix().m);
}

void SetRunState(const PCodeData& run, const StaticData& statics, int block, bool animatedUV) {
  SetFrameColourChannels(statics, block == 3);
  if (!animatedUV) LoadTextureCoordinateMatrix(run);
  if (ZQGL::TAR* fog = FieldTexture(run, kTexture1FogTexture)) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
}

Texture1StageInputs StageInputs(const PCodeData& run, int block, bool animatedUV) {
  Texture1StageInputs in;
  in.block = block;
  in.fadeAlpha = FieldFloat(run, kTexture1GlobalColorScale, 3);
  in.combineMode = TruncatedFlag(FieldFloat(run, kTexture1RenderFlags, 1));
  in.fogStage = FogStageWanted(FieldFloat(run, kTexture1RenderFlags, 0), FieldFloat(run, kTexture1FogParams, 3));
  in.fixedAlpha = (FieldWord(run, kTexture1FixedAlphaBlend, 0) & 1) != 0;
  in.fixedAlphaValue = static_cast<uint8_t>(FieldWord(run, kTexture1FixedAlphaBlend, 1));
  in.alphaTestAfterTexture = !(animatedUV && block == 3);
  bool overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  return in;
}

void ApplyStages(const PCodeData& run, const Texture1StagePlan& plan, ZQGL::GeoPrimState& state) {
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
    FieldMatrix(run, kTexture1MVMatrix, modelView);
    Offset(run, offset);
    for (int i = 0; i < 4; ++i) fog[i] = FieldFloat(run, kTexture1FogParams, i);
    FogTextureMatrixRows(modelView, offset, fog, rows);
    LoadFogTextureStage(static_cast<GXTexCoordID>(GX_TEXCOORD0 + plan.texGenCount - 1), rows);
  }
}

// Vertices the colour region can take: no more than Parameters word 1, the normals
// the primitive has, and the bytes the program reserved in the volatile buffer.
uint32_t IrradianceVertexCount(const PCodeData& run, const uint8_t* region) {
  const ZQGL::GCBuffer* buffer = ZQGL::RenderContextExtension::GetCurrentVolatileBuffer();
  if (region == nullptr || buffer == nullptr || region < buffer->mbegin || region >= buffer->mcurrent) return 0;
  const uint8_t* end = buffer->mbegin + buffer->mcapacity;
  if (buffer->mcurrent < end) end = buffer->mcurrent;
  uint64_t count = FieldWord(run, kTexture1Parameters, 1);
  if (FieldCount(run, kTexture1DirectNormals) < count) count = FieldCount(run, kTexture1DirectNormals);
  const uint64_t reserved = static_cast<uint64_t>(end - region) / 4;
  return static_cast<uint32_t>(reserved < count ? reserved : count);
}

void LightVertices(const PCodeData& run) {
  uint8_t* region = *run.noUploadsVariableSize;
  const uint32_t count = IrradianceVertexCount(run, region);
  if (count == 0 || FieldData(run, kTexture1DirectNormals) == nullptr || FieldData(run, kTexture1IrradBlock) == nullptr)
    return;
  float model[4][4];
  FieldMatrix(run, kTexture1ModelMatrix, model);
  WriteIrradianceColours(region, count, FieldData(run, kTexture1DirectNormals), model,
                         FieldData(run, kTexture1IrradBlock));
}

}  // namespace

void Texture1Block(PCodeData& run, StaticData& statics, int block, bool animatedUV) {
  if (FieldData(run, kTexture1State) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kTexture1State));
  const bool fading = FieldFloat(run, kTexture1GlobalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  if (run.stateChanged) SetRunState(run, statics, block, animatedUV);

  const Texture1StagePlan plan = PlanTexture1Stages(StageInputs(run, block, animatedUV));
  ApplyStages(run, plan, state);
  GXSetNumChans(block == 3 ? 1 : 2);
  ZQGL::TARExtension::SetNumTexGens(plan.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.stageCount));
  state.Use();

  if (block != 3) LightVertices(run);
  LoadTexture1PositionMatrix(run);
  if (animatedUV) LoadTextureCoordinateMatrix(run);
  if (run.bindTexture[0]) {
    if (ZQGL::TAR* texture = FieldTexture(run, kTexture1Texture)) texture->Use();
  }
  TevStage::SetHardware();
  DrawPrimitive(run, statics);

  if (fading) RestorePrimitiveState(state, saved);
  SwitchFogOff();
}

const MemberAttribute kTexture1Attributes[4] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 8},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
};

void SetTexture1Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kTexture1Coordinates);
  bases[1] = FieldData(run, kTexture1VtxColours);
  bases[2] = FieldData(run, kTexture1UV);
  bases[3] = region != nullptr ? region : FieldData(run, kTexture1VtxColours);
  strides[0] = 6;
  strides[1] = 4;
  strides[2] = 4;
  strides[3] = 4;
}

}  // namespace ZQGLInternal
