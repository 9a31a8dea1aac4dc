// Qor3_Msh_Texture1Envmap: a base texture with an environment layer laid on by blend
// mode (EnvmapSteps.h).

#include "gfxlib/rendermethods/EnvmapSteps.h"

using namespace ZQGLInternal;

// Describes a render method to the framework and leaves the drawing to the shared EnvmapBlock. The
// name, size and enum lists cover the same 23 fields in one order, and kFields tells EnvmapBlock
// which index to read for each input. The layout ties together the vertex attributes, SetArrays
// and the block table; both entry points pass the same kFields and differ only in the block
// number.
const char* const Qor3_Msh_Texture1Envmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates",
    "VtxColours", "Normals", "UV", "DirectNormals", "State", "Texture", "Texture1", "SplayTexture", "Offset",
    "RenderFlags", "FixedAlphaBlend", "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0",
    "EnvMapType", nullptr,
};
const int32_t Qor3_Msh_Texture1Envmap_FieldSizes[] = {16, 64, 64, 64, 16, 16, 6, 4, 3, 4, 3, 60,
                                                      88, 88, 88, 16, 16, 16, 88, 16, 4, 64, 16};

namespace {

// Each value indexes both arrays above, so a field added or moved here must change there too:
// kMatAnim0 is 21, and entry 21 of the sizes is 64.
enum Field : int {
  kParameters, kMVMatrix, kViewMatrix, kModelMatrix, kIrradBlock, kGlobalColorScale, kCoordinates, kVtxColours,
  kNormals, kUV, kDirectNormals, kState, kTexture, kTexture1, kSplayTexture, kOffset, kRenderFlags,
  kFixedAlphaBlend, kFogTexture, kFogParams, kComputationIndex, kMatAnim0, kEnvMapType,
};

const EnvmapFields kFields = {
    {kParameters, kMVMatrix, kModelMatrix, kIrradBlock, kDirectNormals, kOffset, kFogParams},
    kViewMatrix, kGlobalColorScale, kState, kTexture, kTexture1, -1, kSplayTexture, kRenderFlags,
    kFixedAlphaBlend, kFogTexture, kEnvMapType, kMatAnim0, -1,
};

// The last number counts fraction bits: a raw position of 384 with 8 bits is 1.5. SetArrays must
// fill its bases in this order.
const MemberAttribute kAttributes[5] = {
    {GX_VA_POS, GX_POS_XYZ, GX_U16, 8}, {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0}, {GX_VA_NRM, GX_NRM_XYZ, GX_S8, 6},
    {GX_VA_TEX0, GX_TEX_ST, GX_S16, 10}, {GX_VA_CLR1, GX_CLR_RGBA, GX_RGBA8, 0},
};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  const uint8_t* region = *run.noUploadsVariableSize;
  bases[0] = FieldData(run, kCoordinates), strides[0] = 6;
  bases[1] = FieldData(run, kVtxColours), strides[1] = 4;
  bases[2] = FieldData(run, kNormals), strides[2] = 3;
  bases[3] = FieldData(run, kUV), strides[3] = 4;
  // Colour 1 reads the run's variable-size region, 4 bytes per element, and falls back to the
  // vertex colours when that pointer is null.
  bases[4] = region != nullptr ? region : FieldData(run, kVtxColours), strides[4] = 4;
}

}  // namespace

void CompBlock003Qor3_Msh_Texture1Envmap(PCodeData& run, StaticData& statics) { EnvmapBlock(run, statics, kFields, 3); }
void CompBlock004Qor3_Msh_Texture1Envmap(PCodeData& run, StaticData& statics) { EnvmapBlock(run, statics, kFields, 4); }

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Texture1Envmap}, {4, CompBlock004Qor3_Msh_Texture1Envmap}};

const MemberLayout kLayout = {kAttributes, 5, 0x7600, kComputationIndex, 2, true, false, kBlocks, 2, SetArrays};

}  // namespace

// Default program: bind textures 0 and 1; reserve 4 bytes per element of Parameters
// word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture1Envmap, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x06, 0x00, 0x04, 0xFF, 0x00,
                          0x00, 0x00);
