// Qor3_Msh_Falloff_Texture1Envmap: a texture and an environment layer combined by one
// of seventeen blend modes, times the vertex colour, then the falloff between the
// start and end colours.

#include "gfxlib/rendermethods/MeshBlockSteps.h"
#include "gfxlib/rendermethods/Qor3_Msh_Falloff.h"

using namespace ZQGLInternal;

// Registers a mesh method that leaves its drawing to shared code: both blocks call FalloffBlock
// with their own number and one table of field indices. The names, the sizes and the Field enum
// run in parallel, entry i of each describing the same field, so a field is added, removed or
// moved in all three together. kLayout ties the blocks, the vertex attributes and SetArrays
// together for the registration at the end.
const char* const Qor3_Msh_Falloff_Texture1Envmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "ModelMatrix", "LightSources", "GlobalColorScale", "Coordinates",
    "Colours", "Normals", "UV", "State", "Texture", "Texture1", "SplayTexture", "Offset", "RenderFlags",
    "FixedAlphaBlend", "EnvMapType", "FalloffCoefficient", "StartFalloffColor", "EndFalloffColor", "FogTexture",
    "FogParams", "ComputationIndex", "GeomName_MatAnim0", "GeomName_MatAnim1", nullptr,
};
// Bytes per element, 26 entries for 26 names; the closing nullptr of the name list has no size.
const int32_t Qor3_Msh_Falloff_Texture1Envmap_FieldSizes[] = {16, 64, 64, 64, 112, 16, 6,  4,  3,  4,  60, 88, 88,
                                                              88, 16, 16, 16, 16,  16, 16, 16, 88, 16, 4,  64, 64};

namespace {

enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kModelMatrix, kLightSources, kGlobalColorScale, kCoordinates, kColours,
  kNormals, kUV, kState, kTexture, kTexture1, kSplayTexture, kOffset, kRenderFlags, kFixedAlphaBlend, kEnvMapType,
  kFalloffCoefficient, kStart, kEnd, kFogTexture, kFogParams, kComputationIndex, kMatAnim0, kMatAnim1,
};

// Filled by position, so the order must follow FalloffFields. The -1 cannot be a field index, as
// these start at 0: this member supplies no field for that slot. kMVMatrix, kOffset and kTexture1
// appear again in the nested group.
const FalloffFields kFields = {kParameters, kMVMatrix, kGlobalColorScale, kState, kTexture, kTexture1, kOffset,
                               kRenderFlags, kFixedAlphaBlend, kStart, kEnd, kFogTexture, kFogParams, kMatAnim0,
                               -1,
                               {kMVMatrix, kViewMatrix, kModelMatrix, kOffset, kTexture1, kSplayTexture,
                                kEnvMapType}};

}  // namespace

void CompBlock003Qor3_Msh_Falloff_Texture1Envmap(PCodeData& run, StaticData& statics) {
  FalloffBlock(run, statics, 3, kFields);
}
void CompBlock004Qor3_Msh_Falloff_Texture1Envmap(PCodeData& run, StaticData& statics) {
  FalloffBlock(run, statics, 4, kFields);
}

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Falloff_Texture1Envmap},
                              {4, CompBlock004Qor3_Msh_Falloff_Texture1Envmap}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const int fields[4] = {kCoordinates, kColours, kNormals, kUV};
  const uint32_t sizes[4] = {6, 4, 3, 4};
  // Strides repeat the sizes registered for the same fields, so colour n is read at its base plus
  // 4n bytes.
  for (int i = 0; i < 4; ++i) bases[i] = FieldData(run, fields[i]), strides[i] = sizes[i];
}

// The 4 equals the number of slots SetArrays fills and the 2 the number of entries in kBlocks;
// they change together.
const MemberLayout kLayout = {kNormalMeshAttributes, 4, 0x5600, kComputationIndex, 1, true, false,
                              kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind textures 0 and 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Falloff_Texture1Envmap, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
