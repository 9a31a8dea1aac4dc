// Qor3_Msh_Falloff_Texture1: one texture times the vertex colour, then the falloff
// between the start and end colours by the angle to the eye.

#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/Qor3_Msh_Falloff.h"

using namespace ZQGLInternal;

// ComputationIndex is not last here, as MatAnim0 follows it, so the layout has to name it instead
// of taking the final entry.
const char* const Qor3_Msh_Falloff_Texture1_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "LightSources", "GlobalColorScale", "Coordinates", "Colours",
    "Normals", "UV", "State", "Texture", "Offset", "RenderFlags", "FixedAlphaBlend", "FalloffCoefficient",
    "StartFalloffColor", "EndFalloffColor", "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0",
    nullptr,
};
// In the order of the names, 21 in all. The sizes at 5 to 8 are per vertex element and reappear as
// strides in SetArrays.
const int32_t Qor3_Msh_Falloff_Texture1_FieldSizes[] = {16, 64, 64, 112, 16, 6,  4,  3,  4,  60, 88,
                                                        16, 16, 16, 16,  16, 16, 88, 16, 4,  64};

namespace {

// Values follow from position alone, so the order must match the names and sizes: kState is 9 and
// kMatAnim0 is 20.
enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kLightSources, kGlobalColorScale, kCoordinates, kColours, kNormals, kUV,
  kState, kTexture, kOffset, kRenderFlags, kFixedAlphaBlend, kFalloffCoefficient, kStart, kEnd, kFogTexture,
  kFogParams, kComputationIndex, kMatAnim0,
};

// The first -1 is the second texture and the later one its matrix, so FalloffBlock gets a single
// layer. The last list, all -1, means no environment.
const FalloffFields kFields = {kParameters, kMVMatrix, kGlobalColorScale, kState, kTexture, -1, kOffset,
                               kRenderFlags, kFixedAlphaBlend, kStart, kEnd, kFogTexture, kFogParams, kMatAnim0, -1,
                               {-1, -1, -1, -1, -1, -1, -1}};

}  // namespace

void CompBlock003Qor3_Msh_Falloff_Texture1(PCodeData& run, StaticData& statics) {
  FalloffBlock(run, statics, 3, kFields);
}
void CompBlock004Qor3_Msh_Falloff_Texture1(PCodeData& run, StaticData& statics) {
  FalloffBlock(run, statics, 4, kFields);
}

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Falloff_Texture1}, {4, CompBlock004Qor3_Msh_Falloff_Texture1}};

// Bases and strides are filled by attribute slot, so this order must agree with the layout's
// attribute list. A stride of 3 means normals are packed with no padding.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[4] = {kCoordinates, kColours, kNormals, kUV};
  const uint32_t sizes[4] = {6, 4, 3, 4};
  for (int i = 0; i < 4; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

// The 4 matches the four arrays set above and the 2 the entries in kBlocks; change them together.
const MemberLayout kLayout = {kNormalMeshAttributes, 4, 0x5600, kComputationIndex, 1, true, false,
                              kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Falloff_Texture1, 0, kLayout, 0x04, 0x00, 0x00, 0x00);
