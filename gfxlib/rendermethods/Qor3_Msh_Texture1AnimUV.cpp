// Qor3_Msh_Texture1AnimUV: Qor3_Msh_Texture1 for meshes whose texture coordinates
// are animated: the texture-coordinate matrix is loaded on every draw, block 3
// changes the alpha test only while the object fades, and there is no block 0.

#include "gfxlib/rendermethods/Qor3_Msh_Texture1.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Texture1AnimUV_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates",
    "VtxColours", "UV", "DirectNormals", "State", "Texture", "Offset", "RenderFlags",
    "FixedAlphaBlend", "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0", nullptr,
};
const int32_t Qor3_Msh_Texture1AnimUV_FieldSizes[] = {16, 64, 64, 16, 16, 6, 4, 4, 3, 60, 88, 16, 16, 16, 88, 16, 4, 64};

void CompBlock003Qor3_Msh_Texture1AnimUV(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 3, true); }
void CompBlock004Qor3_Msh_Texture1AnimUV(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 4, true); }

namespace {

const BlockEntry kBlocks[] = {
    {3, CompBlock003Qor3_Msh_Texture1AnimUV},
    {4, CompBlock004Qor3_Msh_Texture1AnimUV},
};

const MemberLayout kLayout = {kTexture1Attributes, 4, 0x7200, kTexture1ComputationIndex, 2, true, false,
                              kBlocks, 2, SetTexture1Arrays};

}  // namespace

// Default program: bind texture 0; reserve 4 bytes per element of Parameters word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture1AnimUV, 0, kLayout, 0x04, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00,
                          0x00);
