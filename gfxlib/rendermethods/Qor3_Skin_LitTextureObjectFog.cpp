// Qor3_Skin_LitTextureObjectFog: skinned characters, textured and lit per vertex on
// the CPU. Block 0: texture x irradiance colour (the overbright raise takes the last
// stage's halving back to 1).

#include "gfxlib/rendermethods/Qor3_Skin_LitTextureObjectFog.h"

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/SkinBlockSteps.h"

using namespace ZQGLInternal;

// Entry i here, entry i of the sizes and enumerator i of Field describe the same field, so adding
// or moving one means changing all three. The closing null has no size.
const char* const Qor3_Skin_LitTextureObjectFog_FieldNames[] = {
    "Parameters", "PalletMatrix", "Weights", "MVMatrix", "ModelMatrix", "IrradBlock", "QORCharacterAlpha",
    "Coordinates", "UV", "Texture", "State", "DirectNormals", "MtxIndices", "NrmMatrices", "FogTexture",
    "FogParams", "ComputationIndex", "GeomName_StqAdjust", nullptr,
};
const int32_t Qor3_Skin_LitTextureObjectFog_FieldSizes[] = {16, 4, 16, 64, 64, 16, 16, 6, 4,
                                                            88, 60, 3, 1, 4, 88, 16, 4, 16};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kPalletMatrix, kWeights, kMVMatrix, kModelMatrix, kIrradBlock, kQORCharacterAlpha,
  kCoordinates, kUV, kTexture, kState, kDirectNormals, kMtxIndices, kNrmMatrices, kFogTexture, kFogParams,
  kComputationIndex, kStqAdjust,
};

const SkinFields kFields = {kParameters, kPalletMatrix, kWeights, kMVMatrix, kModelMatrix, kIrradBlock,
                            kQORCharacterAlpha, kTexture, kState, kDirectNormals, kMtxIndices, kNrmMatrices,
                            kFogTexture, kStqAdjust};

}  // namespace

void CompBlock000Qor3_Skin_LitTextureObjectFog(PCodeData& run, StaticData& statics) {
  const uint32_t slots = SkinSlotCount(run, kFields);
  if (slots == 0 || FieldData(run, kState) == nullptr) return;  // nothing skinned to draw
  // The early return comes before this, so the swaps change only on a path that reaches the
  // restore at the end.
  const bool splitPalette = SetSplitPaletteSwaps(reinterpret_cast<const ZQGL::TAR*>(FieldData(run, kTexture)));
  MATRIX4 normals[10];
  LoadSkinMatrices(run, kFields, slots, normals);
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  // Channel control and the fog texture are sent just on a state change; the generator, stages and
  // State below are set on every draw.
  if (run.stateChanged) {
    if (auto* fog = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kFogTexture))) fog->Extension().Use(GX_TEXMAP6, 6);
    SwitchFogOff();
    SetFrameColourChannels(statics, true);
  }
  GXSetNumChans(1);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  const int t = SetSkinTextureStages(splitPalette, false);
  TevStage light;
  light.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  light.SetColourSource(GX_COLOR0A0);
  // Works out as previous colour x raster colour, then halved: texel 0.8 under light 0.5 gives
  // 0.4, stored as 0.2, which the overbright raise brings back to 0.4.
  light.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
  light.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, true, GX_TEVPREV);
  light.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
  light.Use(t);
  ZQGL::TARExtension::SetNumTexGens(1);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(t + 1));
  statics.state->Use();
  if (run.bindTexture[0]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) texture->Use();
  }
  LoadStqAdjust(run, kFields);
  // Must come before the display list runs, since the list's colour indices fetch from the region
  // reserved for this draw.
  LightSkinVertices(run, kFields, slots, normals);
  TevStage::SetHardware();
  DrawOwnDisplayList(run);
  if (splitPalette) RestoreSplitPaletteSwaps();
  SwitchFogOff();
}

namespace {

// Ten fraction bits make 1024 equal 1.0, so 1536 is 1.5 and the range is -32 to just under 32.
// SetArrays must fill its bases and strides in this same order.
const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_S16, 10},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
};

const BlockEntry kBlocks[] = {{0, CompBlock000Qor3_Skin_LitTextureObjectFog}};

// Positions, texture coordinates and the colour region.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, kCoordinates);
  bases[1] = FieldData(run, kUV);
  // Read anew for each draw, because the entry clears the reservation and the draw program makes
  // it again. At 4 bytes an element, 100 elements take 400 bytes.
  bases[2] = *run.noUploadsVariableSize;
  strides[0] = 6;
  strides[1] = 4;
  strides[2] = 4;
}

// The counts 3 and 1 must match kAttributes and kBlocks. The skinned flag puts a direct matrix
// index ahead of each vertex's indexed attributes; the vertex colour flag makes the channels read
// the array colours instead of the register.
const MemberLayout kLayout = {kAttributes, 3, 0x5201, kComputationIndex, 1, true, true, kBlocks, 1, SetArrays};

}  // namespace

// Default program: bind texture 0; a constant reservation of no bytes; reserve 4
// bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Skin_LitTextureObjectFog, 0, kLayout, 0x04, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00,
                          0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00);
