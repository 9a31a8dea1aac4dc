// Qor3_Msh_Texture2: two texture layers blended by mode, unlit and doubled (block 3)
// or lit per vertex by irradiance (block 4). Its per-run state, both
// texture-coordinate matrices included, is set on the first primitive of a run.
// The blocks and stage plan serve Qor3_Msh_Texture2AnimUV too.

#include "gfxlib/rendermethods/Qor3_Msh_Texture2.h"

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/FogTextureStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"

using namespace ZQGLInternal;

// Draws a mesh in two steps: a stage plan is worked out from the primitive's fields as plain data,
// then Texture2Block applies it and issues the draw. StageInputs gathers the fields,
// PlanTexture2Stages orders the stages, and layer 0 waits in REG0 while layer 1 is built in
// TEVPREV, so that one later stage can blend the two. Block 4 adds a second colour channel, a
// normal matrix and a vertex lighting pass before the draw.
const char* const Qor3_Msh_Texture2_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates", "VtxColours", "UV",
    "UV1", "DirectNormals", "State", "Texture", "Texture1", "Offset", "RenderFlags", "FixedAlphaBlend",
    "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0", "GeomName_MatAnim1", nullptr,
};
const int32_t Qor3_Msh_Texture2_FieldSizes[] = {16, 64, 64, 16, 16, 6, 4, 4, 4, 3, 60,
                                                88, 88, 16, 16, 16, 88, 16, 4, 64, 64};

namespace ZQGLInternal {

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kGlobalColorScale, kCoordinates, kVtxColours, kUV, kUV1,
  kDirectNormals, kState, kTexture, kTexture1, kOffset, kRenderFlags, kFixedAlphaBlend, kFogTexture, kFogParams,
  kComputationIndex, kMatAnim0, kMatAnim1,
};
// The layouts take the index from the header's constant, so inserting a field before
// ComputationIndex without updating that constant stops the build here.
static_assert(static_cast<int>(kComputationIndex) == static_cast<int>(kTexture2ComputationIndex));

const MeshFields kFields = {kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kDirectNormals, kOffset, kFogParams};

// RenderFlags holds its modes as floats, which are truncated to integers, while FixedAlphaBlend is
// read as raw words. The two alphas keep only the low 8 bits of their word, so 256 would become 0.
Texture2StageInputs StageInputs(const PCodeData& run, int block) {
  Texture2StageInputs in;
  in.block = block;
  in.fadeAlpha = FieldFloat(run, kGlobalColorScale, 3);
  in.layer0Mode = TruncatedFlag(FieldFloat(run, kRenderFlags, 1));
  in.layer1Mode = TruncatedFlag(FieldFloat(run, kRenderFlags, 2));
  in.fogStage = FogStageWanted(FieldFloat(run, kRenderFlags, 0), FieldFloat(run, kFogParams, 3));
  in.fixedAlphaBits = FieldWord(run, kFixedAlphaBlend, 0);
  in.fixedAlpha[0] = static_cast<uint8_t>(FieldWord(run, kFixedAlphaBlend, 1));
  in.fixedAlpha[1] = static_cast<uint8_t>(FieldWord(run, kFixedAlphaBlend, 2));
  bool overbrightAlpha = false;
  TevStage::GetPS2StyleOverBright(in.overbrightColour, overbrightAlpha);
  return in;
}

// The model-view matrix transposed as normal matrix 0.
void LoadModelViewNormalMatrix(const PCodeData& run) {
  float m[4][4];
  FieldMatrix(run, kMVMatrix, m);
  LoadNormalMatrix(m);
}

void LoadLayerMatrices(const PCodeData& run) {
  LoadLayerTextureMatrix(run, 0, kMatAnim0);
  LoadLayerTextureMatrix(run, 1, kMatAnim1);
}

// Runs only when run.stateChanged is set, so what it sets has to hold for the later primitives of
// the run. Animated matrices are left out here because Texture2Block loads them on each draw.
void SetRunState(const PCodeData& run, const StaticData& statics, int block, bool animatedUV) {
  SetFrameColourChannels(statics, block == 3);
  if (!animatedUV) LoadLayerMatrices(run);
  if (auto* fog = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kFogTexture))) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
}

}  // namespace

// Without fixed alphas the plan has three stages before the tail: layer 0, layer 1 and the blend.
// Each set bit of fixedAlphaBits adds one stage right after its layer, so a value of 3 gives five.
MeshStagePlan PlanTexture2Stages(const Texture2StageInputs& in) {
  MeshStagePlan plan;
  plan.texGenCount = 2;
  const bool fixed0 = (in.fixedAlphaBits & 1) != 0, fixed1 = (in.fixedAlphaBits & 2) != 0;
  // Layer 0 must end in REG0, because layer 1 overwrites TEVPREV. With a fixed alpha it passes
  // through TEVPREV first, and the extra stage moves it to REG0.
  AppendStage(plan, TextureLayerStage(GX_TEXMAP0, GX_TEXCOORD0, in.layer0Mode, fixed0 ? GX_TEVPREV : GX_TEVREG0));
  if (fixed0) AppendStage(plan, FixedAlphaStage(plan, in.fixedAlpha[0], GX_TEVREG0));
  AppendStage(plan, TextureLayerStage(GX_TEXMAP1, GX_TEXCOORD1, in.layer1Mode, GX_TEVPREV));
  if (fixed1) AppendStage(plan, FixedAlphaStage(plan, in.fixedAlpha[1], GX_TEVPREV));
  AppendStage(plan, LayerBlendStage(in.layer1Mode));
  AppendMeshTail(plan, {in.block == 4, in.fadeAlpha, in.layer0Mode, in.fogStage, in.overbrightColour});
  plan.setAlphaTest = true;
  plan.alphaCompareValue = 0;
  return plan;
}

// The stages and matrices have to be in place before SetHardware and DrawPrimitive. A primitive
// with no State returns before anything is touched.
void Texture2Block(PCodeData& run, StaticData& statics, int block, bool animatedUV) {
  if (FieldData(run, kState) == nullptr) return;  // nothing to draw with
  ZQGL::GeoPrimState& state = *reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  const bool fading = FieldFloat(run, kGlobalColorScale, 3) < 1.0f;
  SavedPrimitiveState saved{};
  // The primitive's state is saved before ApplyMeshStages receives it and put back after the draw,
  // but only when the global alpha is below 1; at exactly 1.0 neither happens.
  if (fading) saved = SavePrimitiveState(state);
  statics.state = &state;
  if (run.stateChanged) SetRunState(run, statics, block, animatedUV);

  const MeshStagePlan plan = PlanTexture2Stages(StageInputs(run, block));
  ApplyMeshStages(run, kFields, plan, state);
  // Channel 0 carries the vertex colour; block 4 needs channel 1 as well for its irradiance
  // colour.
  GXSetNumChans(block == 3 ? 1 : 2);
  ZQGL::TARExtension::SetNumTexGens(plan.texGenCount);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(plan.stageCount));
  state.Use();

  if (animatedUV) LoadLayerMatrices(run);
  LoadOffsetPositionMatrix(run, kFields);
  if (block == 4) LoadModelViewNormalMatrix(run);
  // A clear flag or a null texture skips the call, leaving the current binding in place.
  if (run.bindTexture[0]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) texture->Use();
  }
  if (run.bindTexture[1]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture1))) {
      texture->Extension().Use(GX_TEXMAP1, 1);
    }
  }
  if (block == 4) LightMeshVertices(run, kFields);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);

  if (fading) RestorePrimitiveState(state, saved);
  SwitchFogOff();
}

const MemberAttribute kTexture2Attributes[5] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 8},   {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10}, {GX_VA_TEX1, GX_TEX_ST, GX_S16, 10},
    {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
};

// The outer pointer is dereferenced unchecked, so it must be set, while the region it points to
// may be null; colour 1 then reads the vertex colours. The stride of 4 matches the bytes per
// element the default program reserves.
void SetTexture2Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kCoordinates), strides[0] = 6;
  bases[1] = FieldData(run, kVtxColours), strides[1] = 4;
  bases[2] = FieldData(run, kUV), strides[2] = 4;
  bases[3] = FieldData(run, kUV1), strides[3] = 4;
  bases[4] = region != nullptr ? region : FieldData(run, kVtxColours), strides[4] = 4;
}

}  // namespace ZQGLInternal

void CompBlock003Qor3_Msh_Texture2(PCodeData& run, StaticData& statics) { Texture2Block(run, statics, 3, false); }
void CompBlock004Qor3_Msh_Texture2(PCodeData& run, StaticData& statics) { Texture2Block(run, statics, 4, false); }

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Texture2}, {4, CompBlock004Qor3_Msh_Texture2}};

// The 5 and the 2 after kBlocks are the lengths of the attribute and block tables and must change
// with them.
const MemberLayout kLayout = {kTexture2Attributes, 5, 0xF200, kTexture2ComputationIndex, 2, true, false,
                              kBlocks, 2, SetTexture2Arrays};

}  // namespace

// Default program: bind textures 0 and 1; reserve 4 bytes per element of Parameters
// word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture2, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00,
                          0x00);
