// The computation blocks of both single-texture mesh methods: run state on a change
// of method or block (colour channels, overbright, texture-coordinate matrix, fog
// ramp, hardware fog off), the planned stages, irradiance colours for the lit
// blocks, the position matrix, the texture and the draw, with the primitive's state
// saved around a fading draw.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/RenderContext.h"
#include "gfxlib/TAR.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

// Carries out the draw shared by the two single-texture methods. Texture1Block sets run-wide state
// when stateChanged is set; then, for each primitive, it gathers StageInputs, has them turned into
// a stage plan, applies the plan and draws. A fading primitive has its State saved first and
// restored after the draw, so the changes made for the fade do not stay in the object.
// SetTexture1Arrays supplies the vertex arrays, in the order of kTexture1Attributes.
const MeshFields kFields = {kTexture1Parameters,    kTexture1MVMatrix, kTexture1ModelMatrix, kTexture1IrradBlock,
                            kTexture1DirectNormals, kTexture1Offset,   kTexture1FogParams};

ZQGL::TAR* FieldTexture(const PCodeData& run, int field) {
  return reinterpret_cast<ZQGL::TAR*>(FieldData(run, field));
}

// GeomName_MatAnim0 transposed at GX_TEXMTX0: (u, v, 1, 1) -> (u', v', q).
void LoadTextureCoordinateMatrix(const PCodeData& run) {
  float a[4][4];
  FieldMatrix(run, kTexture1MatAnim0, a);
  LoadTextureMatrix(a, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX0, false, GX_PTIDENTITY);
}

void SetRunState(const PCodeData& run, const StaticData& statics, int block, bool animatedUV) {
  SetFrameColourChannels(statics, block == 3);
  // The animated member is left out because Texture1Block loads its matrix on every draw.
  if (!animatedUV) LoadTextureCoordinateMatrix(run);
  // Map 6 is bound only here, so the primitives of a run share the fog texture of the first.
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
  // Keeps the low byte only: a word of 0x180 gives 0x80, that is 128.
  in.fixedAlphaValue = static_cast<uint8_t>(FieldWord(run, kTexture1FixedAlphaBlend, 1));
  in.alphaTestAfterTexture = !(animatedUV && block == 3);
  bool overbrightAlpha = false;
  // The call fills in both flags, but only the colour one goes into the plan.
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  return in;
}

}  // namespace

void Texture1Block(PCodeData& run, StaticData& statics, int block, bool animatedUV) {
  // Leaves before anything is saved or changed, so there is nothing to undo.
  if (FieldData(run, kTexture1State) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kTexture1State));
  // Exactly 1.0 is not fading; 0.99 is.
  const bool fading = FieldFloat(run, kTexture1GlobalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  // Must come before ApplyMeshStages, which is handed this State.
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  if (run.stateChanged) SetRunState(run, statics, block, animatedUV);

  // Comes after SetRunState because StageInputs reads the current overbright flag, which the run
  // set-up can change.
  const MeshStagePlan plan = PlanTexture1Stages(StageInputs(run, block, animatedUV));
  ApplyMeshStages(run, kFields, plan, state);
  // The lit blocks need a second colour channel for the irradiance colour; block 3 uses the vertex
  // colour alone.
  GXSetNumChans(block == 3 ? 1 : 2);
  ZQGL::TARExtension::SetNumTexGens(plan.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.stageCount));
  state.Use();

  if (block != 3) LightMeshVertices(run, kFields);
  LoadOffsetPositionMatrix(run, kFields);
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
  // noUploadsVariableSize itself must be set even if nothing was reserved; only the pointer it
  // leads to may be null.
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kTexture1Coordinates);
  bases[1] = FieldData(run, kTexture1VtxColours);
  bases[2] = FieldData(run, kTexture1UV);
  // The vertex colours can stand in because both arrays hold 4-byte RGBA8 elements, so the stride
  // below fits either.
  bases[3] = region != nullptr ? region : FieldData(run, kTexture1VtxColours);
  strides[0] = 6;
  strides[1] = 4;
  strides[2] = 4;
  strides[3] = 4;
}

}  // namespace ZQGLInternal
