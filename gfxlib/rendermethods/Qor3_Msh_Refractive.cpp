// Qor3_Msh_Refractive: the refraction texel times the vertex colour, doubled; the
// refraction texture is bound from the draw's volatile copy on every draw. Its block
// serves Qor3_Msh_Refractive_Falloff too.

#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/RefractiveSteps.h"

using namespace ZQGLInternal;

namespace ZQGLInternal {

namespace {

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kLightSources, kCoordinates, kColours, kNormals, kUV, kState,
  kRefractiveTexture, kProjTextureMatrix, kRefractiveParams, kRefractiveIndexParams, kRenderFlags,
  kComputationIndex, kMatAnim0,
};
static_assert(static_cast<int>(kComputationIndex) == kPlainRefractiveComputationIndex);

// The default program's volatile copies: MVMatrix, ViewMatrix, RefractiveTexture.
constexpr int kModelViewCopy = 0, kTextureCopy = 2;

}  // namespace

const MemberAttribute kPlainRefractiveAttributes[4] = {
    {GX_VA_POS, GX_POS_XYZ, GX_S16, 8},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10},
};

namespace {

// A copy the program did not make (a primitive with its own program) falls back to
// the field itself.
const uint8_t* CopyOrField(const PCodeData& run, int copy, int field) {
  return run.volatileData[copy] != nullptr ? run.volatileData[copy] : FieldData(run, field);
}

}  // namespace

void PlainRefractiveBlock(PCodeData& run, StaticData& statics, int block) {
  const uint8_t* modelView = CopyOrField(run, kModelViewCopy, kMVMatrix);
  if (!BeginRefractiveBlock(run, statics, kState, kRenderFlags, modelView, block == 4)) return;
  if (auto* texture = reinterpret_cast<ZQGL::TAR*>(const_cast<uint8_t*>(CopyOrField(run, kTextureCopy,
                                                                                     kRefractiveTexture)))) {
    texture->Use();
  }
  LoadRefractionMatrix(run, modelView, kProjTextureMatrix, kRefractiveIndexParams, GX_TEXCOORD0);
  ZQGL::TARExtension::SetNumTexGens(1);
  ZQGL::TevStage::SetNumActiveStages(1);
  ZQGL::TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

void SetPlainRefractiveArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[4] = {kCoordinates, kColours, kNormals, kUV};
  const uint32_t sizes[4] = {6, 4, 3, 4};
  for (int i = 0; i < 4; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

}  // namespace ZQGLInternal

const char* const Qor3_Msh_Refractive_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "LightSources", "Coordinates", "Colours", "Normals", "UV", "State",
    "RefractiveTexture", "ProjTextureMatrix", "RefractiveParams", "RefractiveIndexParams", "RenderFlags",
    "ComputationIndex", "GeomName_MatAnim0", nullptr,
};
const int32_t Qor3_Msh_Refractive_FieldSizes[] = {16, 64, 64, 112, 6, 4, 3, 4, 60, 88, 64, 16, 16, 16, 4, 64};

void CompBlock003Qor3_Msh_Refractive(PCodeData& run, StaticData& statics) { PlainRefractiveBlock(run, statics, 3); }
void CompBlock004Qor3_Msh_Refractive(PCodeData& run, StaticData& statics) { PlainRefractiveBlock(run, statics, 4); }

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Refractive}, {4, CompBlock004Qor3_Msh_Refractive}};

const MemberLayout kLayout = {kPlainRefractiveAttributes, 4, 0x5600, kPlainRefractiveComputationIndex, 1, true,
                              false, kBlocks, 2, SetPlainRefractiveArrays};

}  // namespace

// Default program: upload MVMatrix (64 bytes an element), ViewMatrix (64) and
// RefractiveTexture (88); end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Refractive, 3, kLayout, 0x03, 0x01, 0x40, 0x02, 0x40, 0x09, 0x58, 0xFF, 0xFF, 0x00,
                          0x00);
