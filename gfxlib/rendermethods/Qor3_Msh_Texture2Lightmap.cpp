// Qor3_Msh_Texture2Lightmap: three textures; textures 0 and 2 chosen between by
// texture 1's alpha (the masked combine, mode 6) or textures 1 and 2 laid over
// texture 0 by their own alpha (the layered combine), times the raster colour,
// doubled; hardware fog switched by the primitive's fog flag. Block 3 takes the
// raster colour from the vertex colour, block 4 lights it from the light block.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Texture2Lightmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "LightSources", "Coordinates", "Colours", "Normals", "UV", "UV1",
    "UV2", "State", "Texture", "Texture1", "Texture2", "Offset", "RenderFlags", "FixedAlphaBlend",
    "ComputationIndex", "GeomName_MatAnim0", "GeomName_MatAnim1", "GeomName_MatAnim2", nullptr,
};
const int32_t Qor3_Msh_Texture2Lightmap_FieldSizes[] = {16, 64, 64, 112, 6, 4, 3, 4, 4, 4, 60,
                                                        88, 88, 88, 16, 16, 16, 4, 64, 64, 64};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV, kUV1, kUV2, kState,
  kTexture, kTexture1, kTexture2, kOffset, kRenderFlags, kFixedAlphaBlend, kComputationIndex, kMatAnim0, kMatAnim1,
  kMatAnim2,
};

const MeshFields kFields = {kParameters, kMVMatrix, -1, -1, -1, kOffset, -1};

// The blend mode that picks the masked combine.
constexpr int32_t kMaskedCombine = 6;

// A texture laid over `a` by its own alpha: a (1 - texA) + texC texA.
TevStage TextureStage(GXTexMapID map, GXTexCoordID coordinate, GXTevColorArg a, GXTevAlphaArg alpha) {
  TevStage stage;
  stage.SetTextureMapAndUVs(map, coordinate);
  stage.SetColourSource(GX_COLOR_NULL);
  stage.SetColourIn(a, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO);
  stage.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, alpha);
  return stage;
}

void SetStages(bool masked) {
  if (masked) {
    TextureStage(GX_TEXMAP0, GX_TEXCOORD0, GX_CC_ZERO, GX_CA_KONST).Use(0);
    TevStage third = TextureStage(GX_TEXMAP2, GX_TEXCOORD2, GX_CC_ZERO, GX_CA_KONST);
    third.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG0);
    third.SetAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVREG0);
    third.Use(1);
    TevStage mask = TextureStage(GX_TEXMAP1, GX_TEXCOORD1, GX_CC_CPREV, GX_CA_KONST);
    mask.SetColourIn(GX_CC_CPREV, GX_CC_C0, GX_CC_TEXA, GX_CC_ZERO);
    mask.Use(2);
  } else {
    TextureStage(GX_TEXMAP0, GX_TEXCOORD0, GX_CC_ZERO, GX_CA_KONST).Use(0);
    TextureStage(GX_TEXMAP1, GX_TEXCOORD1, GX_CC_CPREV, GX_CA_APREV).Use(1);
    TextureStage(GX_TEXMAP2, GX_TEXCOORD2, GX_CC_CPREV, GX_CA_APREV).Use(2);
  }
  TevStage raster;
  raster.SetTextureMapAndUVs(GX_TEX_DISABLE, GX_TEXCOORD_NULL);
  raster.SetColourIn(GX_CC_ZERO, GX_CC_RASC, GX_CC_CPREV, GX_CC_ZERO);
  raster.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
  raster.Use(3);
}

void LightMap2Block(PCodeData& run, StaticData& statics, int block) {
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
  if (statics.state == nullptr) return;
  SetFogByRenderFlag(FieldFloat(run, kRenderFlags, 0));
  ZQGL::TARExtension::SetNumTexGens(3);
  TevStage::SetNumActiveStages(4);
  SetStages(TruncatedFlag(FieldFloat(run, kRenderFlags, 2)) == kMaskedCombine);
  LoadOffsetPositionMatrix(run, kFields);
  SetLightMapChannels(run, statics, block, kMVMatrix, kViewMatrix, kLightSources);
  statics.state->Use();
  BindLayer(run, 0, kTexture, kMatAnim0);
  BindLayer(run, 1, kTexture1, kMatAnim1);
  BindLayer(run, 2, kTexture2, kMatAnim2);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

}  // namespace

void CompBlock003Qor3_Msh_Texture2Lightmap(PCodeData& run, StaticData& statics) { LightMap2Block(run, statics, 3); }
void CompBlock004Qor3_Msh_Texture2Lightmap(PCodeData& run, StaticData& statics) { LightMap2Block(run, statics, 4); }

namespace {


const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Texture2Lightmap}, {4, CompBlock004Qor3_Msh_Texture2Lightmap}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[6] = {kCoordinates, kColours, kNormals, kUV, kUV1, kUV2};
  const uint32_t sizes[6] = {6, 4, 3, 4, 4, 4};
  for (int i = 0; i < 6; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

const MemberLayout kLayout = {kNormalMeshAttributes, 6, 0x1D600, kComputationIndex, 1, true, false,
                              kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind textures 0, 1 and 2; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture2Lightmap, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00);
