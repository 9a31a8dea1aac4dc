// Qor3_PlayerSkin_LitTextureObjectFog: the player's skinned body. Block 0: texture x
// base vertex colour x irradiance colour, doubled; block 1: texture x irradiance
// colour x (1 + four hardware spot lights on the base colour), doubled. Its per-run
// lights, channels and stages are set on the first primitive of a run only.

#include "gfxlib/rendermethods/Qor3_Skin_LitTextureObjectFog.h"

#include "gfxlib/Colour.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/Transform.h"
#include "gfxlib/rendermethods/SkinBlockSteps.h"

using namespace ZQGLInternal;

// Draws a skinned body through one of two blocks that share their opening and closing steps.
// BeginBlock loads the skin matrices and fills the normals array, the block sets channels and
// stages, and EndBlock uses those normals to light the vertices before drawing the display list.
// Block 0 sets its stages on every draw, whereas block 1 does so only when run.stateChanged is set
// and relies on them staying in force. The split-palette swaps made in BeginBlock are undone in
// EndBlock, so the two calls must stay paired.
const char* const Qor3_PlayerSkin_LitTextureObjectFog_FieldNames[] = {
    "Parameters", "PalletMatrix", "Weights", "MVMatrix", "ModelMatrix", "IrradBlock", "QORCharacterAlpha",
    "Coordinates", "UV", "VtxColours", "Texture", "State", "Normals", "DirectNormals", "MtxIndices",
    "NrmMatrices", "FogTexture", "FogParams", "ComputationIndex", "GeomName_StqAdjust", "LightSources",
    "ViewMatrix", "Lights", nullptr,
};
const int32_t Qor3_PlayerSkin_LitTextureObjectFog_FieldSizes[] = {16, 4, 16, 64, 64, 16, 16, 6,  4,  2,  88, 60,
                                                                  3,  3, 1,  4,  88, 16, 4,  16, 112, 64, 16};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kPalletMatrix, kWeights, kMVMatrix, kModelMatrix, kIrradBlock, kQORCharacterAlpha,
  kCoordinates, kUV, kVtxColours, kTexture, kState, kNormals, kDirectNormals, kMtxIndices, kNrmMatrices,
  kFogTexture, kFogParams, kComputationIndex, kStqAdjust, kLightSources, kViewMatrix, kLights,
};

const SkinFields kFields = {kParameters, kPalletMatrix, kWeights, kMVMatrix, kModelMatrix, kIrradBlock,
                            kQORCharacterAlpha, kTexture, kState, kDirectNormals, kMtxIndices, kNrmMatrices,
                            kFogTexture, kStqAdjust};

// Multiplies the previous stage's colour by the given raster channel. The alpha inputs are left
// for the caller to set.
TevStage RasterStage(GXChannelID channel) {
  TevStage stage;
  stage.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  stage.SetColourSource(channel);
  stage.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
  return stage;
}

void BindFogTexture(const PCodeData& run) {
  if (auto* fog = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kFogTexture))) fog->Extension().Use(GX_TEXMAP6, 6);
  SwitchFogOff();
}

void BindTexture(const PCodeData& run) {
  if (!run.bindTexture[0]) return;
  if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) texture->Use();
}

// Four lights from the one light record, each a quarter of its colour, spots of 45
// degrees along the direction of their own position in view space. Gives the mask
// of the lights loaded (none when the quartered colour is black).
uint32_t LoadLights(const PCodeData& run) {
  if (FieldData(run, kLights) == nullptr) return 0;
  // The shift leaves a quarter for each of the four identical lights, so together they come back
  // to about the full colour: 200 gives 50 each, and 203 also gives 50.
  const GXColor colour{static_cast<uint8_t>(ZQGL::TruncateToByte(FieldFloat(run, kLights, 0)) >> 2),
                       static_cast<uint8_t>(ZQGL::TruncateToByte(FieldFloat(run, kLights, 1)) >> 2),
                       static_cast<uint8_t>(ZQGL::TruncateToByte(FieldFloat(run, kLights, 2)) >> 2), 255};
  // A colour whose three bytes are all below 4 shifts down to black; the zero mask then makes
  // block 1 drop its light stage.
  if (colour.r + colour.g + colour.b == 0) return 0;
  float view[4][4];
  FieldMatrix(run, kViewMatrix, view);
  const float p[3] = {FieldFloat(run, kLights, 4), FieldFloat(run, kLights, 5), FieldFloat(run, kLights, 6)};
  float v[3];
  // The position is a row vector times the view matrix, with the translation in row 3. Floats 4 to
  // 7 of the field lie past its first 16-byte element, so a light record needs two elements.
  for (int c = 0; c < 3; ++c) v[c] = p[0] * view[0][c] + p[1] * view[1][c] + p[2] * view[2][c] + view[3][c];
  uint32_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    GXLightObj light{};
    GXInitLightColor(&light, colour);
    GXInitLightPos(&light, v[0], v[1], v[2]);
    GXInitLightDir(&light, v[0], v[1], v[2]);
    GXInitLightSpot(&light, 45.0f, GX_SP_SHARP);
    GXInitLightDistAttn(&light, FieldFloat(run, kLights, 7), 0.25f, GX_DA_STEEP);
    // Light IDs are single bits, so the same value names the light and marks it in the mask; four
    // lights give 1 + 2 + 4 + 8 = 15.
    const uint32_t bit = 1u << i;
    GXLoadLightObjImm(&light, static_cast<GXLightID>(bit));
    mask |= bit;
  }
  return mask;
}

// Normal matrices 0..2 from the three matrices at MVMatrix; a field of fewer than
// three gives matrix 0 for the missing ones.
void LoadNormalMatrices(const PCodeData& run) {
  const uint8_t* data = FieldData(run, kMVMatrix);
  if (data == nullptr) return;
  // Two matrices count as one: the choice is between all three and matrix 0 repeated.
  const uint32_t available = FieldCount(run, kMVMatrix) >= 3 ? 3 : 1;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint8_t* matrix = data + 64 * (k < available ? k : 0);
    Mtx gpu;
    // Reads the big-endian source transposed: row 1, column 2 of the GPU matrix comes from byte
    // 36, which is row 2, column 1 of the source.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) gpu[r][c] = kestrel::LoadBEFloat(matrix + 16 * c + 4 * r);
    // GX matrix IDs go up in steps of 3, so k = 2 loads GX_PNMTX2, whose value is 6.
    GXLoadNrmMtxImm(gpu, GX_PNMTX0 + 3 * k);
  }
}

// Steps both blocks start with; false when there is nothing to draw.
bool BeginBlock(PCodeData& run, StaticData& statics, uint32_t& slots, bool& splitPalette, MATRIX4 normals[10]) {
  slots = SkinSlotCount(run, kFields);
  // This test comes before the palette swaps are changed, so a caller that gets false can return
  // with nothing to restore.
  if (slots == 0 || FieldData(run, kState) == nullptr) return false;
  splitPalette = SetSplitPaletteSwaps(reinterpret_cast<const ZQGL::TAR*>(FieldData(run, kTexture)));
  LoadSkinMatrices(run, kFields, slots, normals);
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  return true;
}

// The vertices are lit before the draw that reads their colours, and the swaps are restored only
// after it, since the draw still samples through them.
void EndBlock(const PCodeData& run, uint32_t slots, bool splitPalette, MATRIX4 normals[10]) {
  LoadStqAdjust(run, kFields);
  LightSkinVertices(run, kFields, slots, normals);
  TevStage::SetHardware();
  DrawOwnDisplayList(run);
  if (splitPalette) RestoreSplitPaletteSwaps();
  SwitchFogOff();
}

}  // namespace

void CompBlock000Qor3_PlayerSkin_LitTextureObjectFog(PCodeData& run, StaticData& statics) {
  uint32_t slots = 0;
  bool splitPalette = false;
  // Ten matrices match the ten position matrix slots GX has, GX_PNMTX0 to GX_PNMTX9.
  MATRIX4 normals[10];
  if (!BeginBlock(run, statics, slots, splitPalette, normals)) return;
  if (run.stateChanged) {
    BindFogTexture(run);
    SetFrameColourChannels(statics, true);
  }
  GXSetNumChans(2);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  // t is the first stage free after the texture stages. If it were 1, the base colour would take
  // stage 1, irradiance stage 2, and three stages would be active.
  const int t = SetSkinTextureStages(splitPalette, true);
  TevStage base = RasterStage(GX_COLOR0A0);
  base.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  base.Use(t);
  TevStage irradiance = RasterStage(GX_COLOR1A1);
  // Alpha is the previous alpha times the channel's alpha, so the alpha of the second vertex
  // colour scales the result; the base stage above only passes alpha on.
  irradiance.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_RASA, GX_CA_ZERO);
  irradiance.Use(t + 1);
  ZQGL::TARExtension::SetNumTexGens(1);
  TevStage::SetNumActiveStages(static_cast<uint8_t>(t + 2));
  statics.state->Use();
  BindTexture(run);
  EndBlock(run, slots, splitPalette, normals);
}

void CompBlock001Qor3_PlayerSkin_LitTextureObjectFog(PCodeData& run, StaticData& statics) {
  uint32_t slots = 0;
  bool splitPalette = false;
  MATRIX4 normals[10];
  if (!BeginBlock(run, statics, slots, splitPalette, normals)) return;
  // Everything in this branch stays in force for the later primitives of the run. The texture can
  // change between primitives, so it is bound outside.
  if (run.stateChanged) {
    BindFogTexture(run);
    GXSetNumChans(1);
    const GXColor black{0, 0, 0, 255};
    GXSetChanMatColor(GX_COLOR0A0, black);
    GXSetChanAmbColor(GX_COLOR0A0, black);
    const uint32_t mask = LoadLights(run);
    // Ambient comes from the black register and material from the vertex colour, so this channel
    // holds only the light falling on the base colour, without an unlit share.
    GXSetChanCtrl(GX_COLOR0, true, GX_SRC_REG, GX_SRC_VTX, mask, GX_DF_NONE, GX_AF_SPEC);
    GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    // With lighting disabled the channel passes the second vertex colour straight through.
    GXSetChanCtrl(GX_COLOR1A1, false, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
    TevStage::SetPS2StyleOverBright(true, false);
    GXSetNumChans(2);
    ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
    const int t = SetSkinTextureStages(splitPalette, true);
    TevStage irradiance = RasterStage(GX_COLOR1A1);
    irradiance.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
    irradiance.Use(t);
    if (mask != 0) {
      TevStage lit = RasterStage(GX_COLOR0A0);
      // The previous colour is also the added term, giving previous x (1 + light): 100 under a
      // light of 0.5 becomes 150. Without lights the stage would add nothing, so it is skipped and
      // the active count drops by one.
      lit.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_CPREV);
      lit.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
      lit.Use(t + 1);
    }
    ZQGL::TARExtension::SetNumTexGens(1);
    TevStage::SetNumActiveStages(static_cast<uint8_t>(mask != 0 ? t + 2 : t + 1));
    statics.state->Use();
    LoadNormalMatrices(run);
  }
  BindTexture(run);
  EndBlock(run, slots, splitPalette, normals);
}

namespace {

// Positions and texture coordinates have 10 fraction bits, so a raw 1536 is 1.5; normals have 6,
// so 64 is 1.0.
const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_S16, 10},  {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGB565, 0}, {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},
};

const BlockEntry kBlocks[] = {{0, CompBlock000Qor3_PlayerSkin_LitTextureObjectFog},
                              {1, CompBlock001Qor3_PlayerSkin_LitTextureObjectFog}};

// Positions, texture coordinates, base colours, the colour region and normals.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, kCoordinates);
  bases[1] = FieldData(run, kUV);
  bases[2] = FieldData(run, kVtxColours);
  // Colour 1 comes from the run's variable-size region alone, with no fallback to the base
  // colours, whose 2-byte elements would not fit the 4-byte stride.
  bases[3] = *run.noUploadsVariableSize;
  bases[4] = FieldData(run, kNormals);
  strides[0] = 6;
  strides[1] = 4;
  strides[2] = 2;
  strides[3] = 4;
  strides[4] = 3;
}

// The 5 and the 2 after kBlocks are table lengths and must follow kAttributes and kBlocks.
const MemberLayout kLayout = {kAttributes, 5, 0x7601, kComputationIndex, 2, true, true, kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind texture 0; a constant reservation of no bytes; reserve 4
// bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_PlayerSkin_LitTextureObjectFog, 0, kLayout, 0x04, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00,
                          0x00, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00);
