// Qor3_Msh_Texture1: a textured mesh, unlit and doubled (block 3), lit per vertex
// by irradiance (block 4), or lit with only fully opaque texels passing the alpha
// test (block 0). Its per-run state, texture-coordinate matrix included, is set on
// the first primitive of a run of the same method and block.

#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Texture1_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates",
    "VtxColours", "UV", "DirectNormals", "State", "Texture", "Offset", "RenderFlags",
    "FixedAlphaBlend", "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0", nullptr,
};
const int32_t Qor3_Msh_Texture1_FieldSizes[] = {16, 64, 64, 16, 16, 6, 4, 4, 3, 60, 88, 16, 16, 16, 88, 16, 4, 64};

void CompBlock000Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 0, false); }
void CompBlock003Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 3, false); }
void CompBlock004Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 4, false); }

namespace {

const BlockEntry kBlocks[] = {
    {0, CompBlock000Qor3_Msh_Texture1},
    {3, CompBlock003Qor3_Msh_Texture1},
    {4, CompBlock004Qor3_Msh_Texture1},
};

const MemberLayout kLayout = {kTexture1Attributes, 4, 0x7200, kTexture1ComputationIndex, 2, true, false,
                              kBlocks, 3, SetTexture1Arrays};

}  // namespace

// Default program: bind texture 0; reserve 4 bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture1, 0, kLayout, 0x04, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00);
