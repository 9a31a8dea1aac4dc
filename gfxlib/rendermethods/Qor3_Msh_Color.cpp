// Qor3_Msh_Color: an untextured mesh coloured per vertex; block 3 unlit with doubled
// output, block 4 times a per-vertex irradiance colour. Fixed alpha is applied in
// the first stage; fading, the fog stage and the alpha multiply are the lit-mesh
// family's.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/Qor3_Msh_Color.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Color_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates",
    "VtxColours", "DirectNormals", "State", "Offset", "RenderFlags", "FixedAlphaBlend",
    "FogTexture", "FogParams", "ComputationIndex", nullptr,
};
const int32_t Qor3_Msh_Color_FieldSizes[] = {16, 64, 64, 16, 16, 6, 4, 3, 60, 16, 16, 16, 88, 16, 4};

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters = 0,
  kMVMatrix = 1,
  kModelMatrix = 2,
  kIrradBlock = 3,
  kGlobalColorScale = 4,
  kCoordinates = 5,
  kVtxColours = 6,
  kDirectNormals = 7,
  kState = 8,
  kOffset = 9,
  kRenderFlags = 10,
  kFixedAlphaBlend = 11,
  kFogTexture = 12,
  kFogParams = 13,
  kComputationIndex = 14,
};

const MeshFields kFields = {kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kDirectNormals, kOffset, kFogParams};

// Stage 0: the vertex colour; alpha the vertex alpha (the konst alpha when the
// combine mode is 0), times the fixed alpha when it is on. With mode 0 and fixed
// alpha both konst inputs read the fixed alpha, which is then applied twice.
TevStage VertexColourStage(MeshStagePlan& plan, const ColourStageInputs& inputs) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  stage.SetColourSource(GX_COLOR0A0);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ONE, GX_CC_RASC, GX_CC_ZERO);
  const GXTevAlphaArg x = inputs.combineMode != 0 ? GX_CA_RASA : GX_CA_KONST;
  if (inputs.fixedAlpha) {
    stage.SetAlphaIn(GX_CA_ZERO, x, GX_CA_KONST, GX_CA_ZERO);
    ClaimKonstAlpha(plan, stage, inputs.fixedAlphaValue);
  } else {
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_KONST, x, GX_CA_ZERO);
  }
  return stage;
}

ColourStageInputs StageInputs(const PCodeData& run, int block) {
  ColourStageInputs in;
  in.block = block;
  in.fadeAlpha = FieldFloat(run, kGlobalColorScale, 3);
  in.combineMode = TruncatedFlag(FieldFloat(run, kRenderFlags, 1));
  in.fogStage = FogStageWanted(FieldFloat(run, kRenderFlags, 0), FieldFloat(run, kFogParams, 3));
  in.fixedAlpha = (FieldWord(run, kFixedAlphaBlend, 0) & 1) != 0;
  in.fixedAlphaValue = static_cast<uint8_t>(FieldWord(run, kFixedAlphaBlend, 1));
  bool overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  return in;
}

void SetRunState(const PCodeData& run, const StaticData& statics, int block) {
  SetFrameColourChannels(statics, block == 3);
  if (auto* fog = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kFogTexture))) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
}

void ColourBlock(PCodeData& run, StaticData& statics, int block) {
  if (FieldData(run, kState) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  const bool fading = FieldFloat(run, kGlobalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  if (run.stateChanged) SetRunState(run, statics, block);

  const MeshStagePlan plan = PlanColourStages(StageInputs(run, block));
  ApplyMeshStages(run, kFields, plan, state);
  GXSetNumChans(block == 3 ? 1 : 2);
  ZQGL::TARExtension::SetNumTexGens(plan.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.stageCount));
  state.Use();

  if (block == 4) LightMeshVertices(run, kFields);
  LoadOffsetPositionMatrix(run, kFields);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);

  if (fading) RestorePrimitiveState(state, saved);
  SwitchFogOff();
}

// Positions, vertex colours and the colour region (the vertex colours again when
// the program reserved none).
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kCoordinates);
  bases[1] = FieldData(run, kVtxColours);
  bases[2] = region != nullptr ? region : FieldData(run, kVtxColours);
  strides[0] = 6;
  strides[1] = 4;
  strides[2] = 4;
}

}  // namespace

MeshStagePlan PlanColourStages(const ColourStageInputs& inputs) {
  MeshStagePlan plan;
  plan.texGenCount = 0;
  AppendStage(plan, VertexColourStage(plan, inputs));
  AppendMeshTail(plan, {inputs.block == 4, inputs.fadeAlpha, inputs.combineMode, inputs.fogStage,
                        inputs.overbrightColour});
  return plan;
}

}  // namespace ZQGLInternal

void CompBlock003Qor3_Msh_Color(PCodeData& run, StaticData& statics) { ColourBlock(run, statics, 3); }
void CompBlock004Qor3_Msh_Color(PCodeData& run, StaticData& statics) { ColourBlock(run, statics, 4); }

namespace {

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 8},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
};

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Color}, {4, CompBlock004Qor3_Msh_Color}};

const MemberLayout kLayout = {kAttributes, 3, 0x3200, kComputationIndex, 2, true, false, kBlocks, 2, SetArrays};

}  // namespace

// Default program: reserve 4 bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Color, 0, kLayout, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00);
