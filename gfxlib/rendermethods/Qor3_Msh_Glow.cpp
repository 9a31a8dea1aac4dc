// Qor3_Msh_Glow: glow geometry: the vertex colour's red in red, green and blue
// (raster swap table 1), doubled, with the vertex alpha. The first primitive of a run
// is forced opaque, without alpha test and without culling, in its own State.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

using namespace ZQGLInternal;

// Draws a mesh through a single stage that reads no texture, so the picture comes from the
// rasterised vertex colour alone. Both blocks run GlowBlock, which does the run set-up when
// stateChanged is set and then, for each primitive, applies its State, loads the position matrix
// and draws. The set-up writes to two places: the stage settings, which the rest of the run relies
// on, and the first primitive's State object, which later primitives with a State of their own do
// not see.
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Glow, 0);

const char* const Qor3_Msh_Glow_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Offset", "LightSources", "Coordinates", "Colours", "State",
    "ComputationIndex", nullptr,
};
const int32_t Qor3_Msh_Glow_FieldSizes[] = {16, 64, 64, 16, 112, 6, 4, 60, 4};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kOffset, kLightSources, kCoordinates, kColours, kState, kComputationIndex,
};

// In the slot order that the single-texture methods use for this type, the -1 entries are the
// model matrix, irradiance block, normals and fog parameters. None of them is registered here, so
// this table suits only steps that need Parameters, MVMatrix or Offset.
const MeshFields kFields = {kParameters, kMVMatrix, -1, -1, -1, kOffset, -1};

void SetRunState(const StaticData& statics, ZQGL::GeoPrimState& state) {
  SwitchFogOff();
  ZQGL::TARExtension::SetNumTexGens(0);
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  // A stage computes d + (1 - c) * a + c * b; with a, b and c zero only d is left, the rasterised
  // colour here and the rasterised alpha below.
  stage.SetColourIn(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
  stage.Use(0);
  SetFrameColourChannels(statics, true);
  // These four go into the State object, so they must precede the Use() call in GlowBlock to count
  // for this draw. Nothing here puts the old values back.
  state.SetTransparencyMethod(ZQGL::TM_OPAQUE);
  state.SetAlphaBlendMode(ZQGL::ABM_OFF);
  state.SetAlphaTestEnable(false);
  state.SetCullEnable(false);
  // Set on entry 0 of the stage table, not on the local stage. A vertex colour of (200, 10, 30,
  // 128) is read as (200, 200, 200, 128).
  ZQGL::TevStages::gTevStages[0].SetSwapMode(GX_TEV_SWAP1, GX_TEV_SWAP1);
}

void GlowBlock(PCodeData& run, StaticData& statics) {
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  // Without a State the primitive is skipped whole, run set-up included, and statics.state stays
  // null.
  if (statics.state == nullptr) return;
  if (run.stateChanged) SetRunState(statics, *statics.state);
  statics.state->Use();
  LoadOffsetPositionMatrix(run, kFields);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

}  // namespace

void CompBlock003Qor3_Msh_Glow(PCodeData& run, StaticData& statics) { GlowBlock(run, statics); }
void CompBlock004Qor3_Msh_Glow(PCodeData& run, StaticData& statics) { GlowBlock(run, statics); }

namespace {

// Positions are unsigned with 8 fraction bits: a stored 256 means 1.0, and the range is 0 to just
// under 256.
const MemberAttribute kAttributes[] = {{GX_VA_POS, GX_POS_XYZ, GX_U16, 8}, {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0}};
const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Glow}, {4, CompBlock004Qor3_Msh_Glow}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, kCoordinates), strides[0] = 6;
  bases[1] = FieldData(run, kColours), strides[1] = 4;
}

const MemberLayout kLayout = {kAttributes, 2, 0x1200, kComputationIndex, 1, true, false, kBlocks, 2, SetArrays};

}  // namespace

// Default program: end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Glow, 0, kLayout, 0x00, 0x00);
