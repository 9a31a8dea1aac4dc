// Qor3_Msh_Refractive_Texture1Lightmap: the base texel times the vertex colour plus
// the refraction texel weighted by the base alpha, scaled by a second texture's
// alpha; alpha 1. A run keeps the refraction texture its first primitive bound.

#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RefractiveSteps.h"

using namespace ZQGLInternal;

// Draws a refractive mesh with three textures in three stages. Both blocks run
// RefractiveLightmapBlock, which gives up if BeginRefractiveBlock returns false, then binds
// textures, sets up three coordinate generators, completes the stages through SetStages and draws.
// Texture bindings carry over between primitives: the base and second textures are bound when
// their bind flags are set, the refraction texture only when stateChanged is set. Names, sizes and
// the Field enum are parallel lists of 21 fields and must change together.
const char* const Qor3_Msh_Refractive_Texture1Lightmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "ProjTextureMatrix", "LightSources", "Coordinates", "Colours",
    "Normals", "UV", "UV1", "State", "Texture", "Texture1", "RefractiveTexture", "RenderFlags", "ComputationIndex",
    "GeomName_MatAnim0", "GeomName_MatAnim1", "TimeStamp", "RefractiveParams", "RefractiveIndexParams", nullptr,
};
const int32_t Qor3_Msh_Refractive_Texture1Lightmap_FieldSizes[] = {16, 64, 64, 64, 112, 6,  4,  3,  4,  4, 60,
                                                                   88, 88, 88, 16, 4,   64, 64, 16, 16, 16};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kProjTextureMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV,
  kUV1, kState, kTexture, kTexture1, kRefractiveTexture, kRenderFlags, kComputationIndex, kMatAnim0, kMatAnim1,
  kTimeStamp, kRefractiveParams, kRefractiveIndexParams,
};

// The default program's volatile copy of RefractiveTexture.
constexpr int kTextureCopy = 0;

void SetStages() {
  TevStage::SetNumActiveStages(3);
  TevStage* stages = ZQGL::TevStages::gTevStages;
  // Only the colour operation of stage 0 is set here; its inputs must already be in place when
  // SetStages runs.
  stages[0].SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
  stages[1].SetKAlphaSel(GX_TEV_KASEL_1);
  // Adds the refraction texel times the previous alpha to the previous colour. APREV is still the
  // alpha of stage 0 here, although this stage writes its own alpha below.
  stages[1].SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_APREV, GX_CC_CPREV);
  // Halving comes before the clamp, so a sum of up to 2 is not cut off. With previous colour 0.6,
  // texel 0.8 and alpha 0.5 the sum is 1.0 and the stage gives 0.5.
  stages[1].SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, true, GX_TEVPREV);
  // The constant is 1 through GX_TEV_KASEL_1 above; stage 2 hands it on as the final alpha.
  stages[1].SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
  // Multiplies by this stage's texture alpha: the 0.5 above with an alpha of 0.5 becomes 0.25.
  stages[2].SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXA, GX_CC_ZERO);
  stages[2].SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
}

void RefractiveLightmapBlock(PCodeData& run, StaticData& statics, int block) {
  const uint8_t* modelView = FieldData(run, kMVMatrix);
  if (!BeginRefractiveBlock(run, statics, kState, kRenderFlags, modelView, block == 4)) return;
  if (run.bindTexture[0]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) texture->Use();
  }
  if (run.stateChanged) {
    const uint8_t* copy = run.volatileData[kTextureCopy];
    // Prefers the copy made by the draw program; when there is none, the field itself is used.
    auto* texture = reinterpret_cast<ZQGL::TAR*>(const_cast<uint8_t*>(copy != nullptr ? copy
                                                                                        : FieldData(run, kRefractiveTexture)));
    if (texture != nullptr) texture->Extension().Use(GX_TEXMAP1, 1);
  }
  // Flag 1 belongs to Texture1, yet the texture goes to map 2, because map 1 holds the refraction
  // texture.
  if (run.bindTexture[1]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture1))) texture->Extension().Use(GX_TEXMAP2, 2);
  }
  LoadRefractionMatrix(run, modelView, kProjTextureMatrix, kRefractiveIndexParams, GX_TEXCOORD1);
  // UV and UV1 pass through unchanged by the identity matrix. UV1 feeds coordinate 2, since
  // coordinate 1 was given to the refraction matrix just above.
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY, false, GX_PTIDENTITY);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD2, GX_TG_MTX2x4, GX_TG_TEX1, GX_IDENTITY, false, GX_PTIDENTITY);
  ZQGL::TARExtension::SetNumTexGens(3);
  SetStages();
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

}  // namespace

void CompBlock003Qor3_Msh_Refractive_Texture1Lightmap(PCodeData& run, StaticData& statics) {
  RefractiveLightmapBlock(run, statics, 3);
}
void CompBlock004Qor3_Msh_Refractive_Texture1Lightmap(PCodeData& run, StaticData& statics) {
  RefractiveLightmapBlock(run, statics, 4);
}

namespace {

// The last number is the count of fraction bits: 256 is 1.0 in a position, 64 in a normal and 1024
// in a texture coordinate. Positions are signed, from -128 to just under 128.
const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_S16, 8},   {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_TEX1, GX_TEX_ST, GX_S16, 10},
};
const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Refractive_Texture1Lightmap},
                              {4, CompBlock004Qor3_Msh_Refractive_Texture1Lightmap}};

// Slot i must describe the same data as kAttributes[i]; a swapped pair would read one array with
// the layout of another.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[5] = {kCoordinates, kColours, kNormals, kUV, kUV1};
  const uint32_t sizes[5] = {6, 4, 3, 4, 4};
  for (int i = 0; i < 5; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

// The 5 and the 2 are the lengths of kAttributes and kBlocks and must follow them.
const MemberLayout kLayout = {kAttributes, 5, 0xD600, kComputationIndex, 1, true, false, kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind textures 0 and 1; upload RefractiveTexture (88 bytes an
// element) and TimeStamp (16); end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Refractive_Texture1Lightmap, 2, kLayout, 0x04, 0x00, 0x04, 0x01, 0x03, 0x0D, 0x58,
                          0x12, 0x10, 0xFF, 0xFF, 0x00, 0x00);
