// Qor3_Msh_Refractive_Texture1: the refraction texel and the base texel times the
// vertex colour, mixed by a fixed alpha or by the base alpha times the vertex alpha;
// alpha 1. A run keeps the refraction texture its first primitive bound.

#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/LightMapSteps.h"
#include "gfxlib/rendermethods/RefractiveSteps.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Refractive_Texture1_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "Coordinates", "VtxColours", "UV", "DirectNormals",
    "State", "BaseTexture", "RefractiveTexture", "ProjTextureMatrix", "RefractiveParams", "RefractiveIndexParams",
    "RenderFlags", "FixedAlphaBlend", "ComputationIndex", "GeomName_MatAnim0", nullptr,
};
const int32_t Qor3_Msh_Refractive_Texture1_FieldSizes[] = {16, 64, 64, 16, 6,  4,  4,  3,  60,
                                                           88, 88, 64, 16, 16, 16, 16, 4,  64};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kCoordinates, kVtxColours, kUV, kDirectNormals, kState,
  kBaseTexture, kRefractiveTexture, kProjTextureMatrix, kRefractiveParams, kRefractiveIndexParams, kRenderFlags,
  kFixedAlphaBlend, kComputationIndex, kMatAnim0,
};

void RefractiveTexture1Block(PCodeData& run, StaticData& statics) {
  if (!BeginRefractiveBlock(run, statics, kState, kRenderFlags, FieldData(run, kMVMatrix), false)) return;
  if (run.bindTexture[0]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kBaseTexture))) texture->Use();
  }
  if (run.stateChanged) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kRefractiveTexture))) {
      texture->Extension().Use(GX_TEXMAP1, 1);
    }
  }
  LoadRefractionMatrix(run, FieldData(run, kMVMatrix), kProjTextureMatrix, kRefractiveIndexParams, GX_TEXCOORD1);
  ZQGL::TARExtension::SetNumTexGens(2);
  TevStage::SetNumActiveStages(2);
  // Stage 1: the refraction texel lerped toward the base by k; halved so that the
  // overbright raise ends it at 1.
  TevStage& mix = ZQGL::TevStages::gTevStages[1];
  if ((FieldWord(run, kFixedAlphaBlend, 0) & 1) != 0) {
    const auto alpha = static_cast<uint8_t>(FieldWord(run, kFixedAlphaBlend, 1));
    GXSetTevColor(GX_TEVREG0, GXColor{255, 255, 255, alpha});
    mix.SetColourIn(GX_CC_TEXC, GX_CC_CPREV, GX_CC_A0, GX_CC_ZERO);
  } else {
    mix.SetColourIn(GX_CC_TEXC, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO);
  }
  mix.SetColourOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_DIVIDE_2, true, GX_TEVPREV);
  mix.SetAlphaIn(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST);
  // The base texture's coordinates through GeomName_MatAnim0 at GX_TEXMTX1.
  float a[4][4];
  FieldMatrix(run, kMatAnim0, a);
  LoadTextureMatrix(a, GX_TEXMTX1, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX3x4, GX_TG_TEX0, GX_TEXMTX1, false, GX_PTIDENTITY);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

}  // namespace

void CompBlock003Qor3_Msh_Refractive_Texture1(PCodeData& run, StaticData& statics) {
  RefractiveTexture1Block(run, statics);
}
void CompBlock004Qor3_Msh_Refractive_Texture1(PCodeData& run, StaticData& statics) {
  RefractiveTexture1Block(run, statics);
}

namespace {

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_S16, 8},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
    {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
};
const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Refractive_Texture1},
                              {4, CompBlock004Qor3_Msh_Refractive_Texture1}};

// Positions, colours, texture coordinates and the colour-1 reservation (the vertex
// colours again when the program made none).
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kCoordinates), strides[0] = 6;
  bases[1] = FieldData(run, kVtxColours), strides[1] = 4;
  bases[2] = FieldData(run, kUV), strides[2] = 4;
  bases[3] = region != nullptr ? region : FieldData(run, kVtxColours), strides[3] = 4;
}

const MemberLayout kLayout = {kAttributes, 4, 0x7200, kComputationIndex, 2, true, false, kBlocks, 2, SetArrays};

}  // namespace

// Default program: reserve 4 bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Refractive_Texture1, 0, kLayout, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00);
