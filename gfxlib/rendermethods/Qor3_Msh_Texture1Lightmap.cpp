// Qor3_Msh_Texture1Lightmap: a base texture with a second texture laid over it by
// the second texture's alpha, both times the raster colour, doubled, with the
// hardware fog switched by the primitive's fog flag. Block 3 takes the raster colour
// from the vertex colour; block 4 lights it with an ambient colour and up to three
// directional lights of the light block. Everything is set on every draw.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Texture1Lightmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "LightSources", "Coordinates", "Colours", "Normals", "UV", "UV1",
    "State", "Texture", "Texture1", "Offset", "RenderFlags", "ComputationIndex", "GeomName_MatAnim0",
    "GeomName_MatAnim1", nullptr,
};
const int32_t Qor3_Msh_Texture1Lightmap_FieldSizes[] = {16, 64, 64, 112, 6, 4, 3, 4, 4, 60, 88, 88, 16, 16, 4, 64, 64};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV, kUV1, kState,
  kTexture, kTexture1, kOffset, kRenderFlags, kComputationIndex, kMatAnim0, kMatAnim1,
};

const MeshFields kFields = {kParameters, kMVMatrix, -1, -1, -1, kOffset, -1};

// Stage 1 (the second texture times the raster colour, into REG0) and stage 2 (the
// base lerped toward it by its alpha); stage 0 is the reset one.
void SetStages() {
  TevStage& second = ZQGL::TevStages::gTevStages[1];
  second.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
  second.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG0);
  second.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
  second.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG0);
  TevStage blend;
  blend.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  blend.SetColourSource(GX_COLOR_NULL);
  blend.SetColourIn(GX_CC_CPREV, GX_CC_C0, GX_CC_A0, GX_CC_ZERO);
  blend.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  blend.Use(2);
}

void LightMapBlock(PCodeData& run, StaticData& statics, int block) {
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  if (statics.state == nullptr) return;
  SetFogByRenderFlag(FieldFloat(run, kRenderFlags, 0));
  ZQGL::TARExtension::SetNumTexGens(2);
  TevStage::SetNumActiveStages(3);
  SetStages();
  LoadOffsetPositionMatrix(run, kFields);
  SetLightMapChannels(run, statics, block, kMVMatrix, kViewMatrix, kLightSources);
  statics.state->Use();
  BindLayer(run, 0, kTexture, kMatAnim0);
  BindLayer(run, 1, kTexture1, kMatAnim1);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

}  // namespace

void CompBlock003Qor3_Msh_Texture1Lightmap(PCodeData& run, StaticData& statics) { LightMapBlock(run, statics, 3); }
void CompBlock004Qor3_Msh_Texture1Lightmap(PCodeData& run, StaticData& statics) { LightMapBlock(run, statics, 4); }

namespace {


const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Texture1Lightmap}, {4, CompBlock004Qor3_Msh_Texture1Lightmap}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[5] = {kCoordinates, kColours, kNormals, kUV, kUV1};
  const uint32_t sizes[5] = {6, 4, 3, 4, 4};
  for (int i = 0; i < 5; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

const MemberLayout kLayout = {kNormalMeshAttributes, 5, 0xD600, kComputationIndex, 1, true, false,
                              kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture1Lightmap, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
