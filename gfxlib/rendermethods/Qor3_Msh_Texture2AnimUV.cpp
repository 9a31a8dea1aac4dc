// Qor3_Msh_Texture2AnimUV: Qor3_Msh_Texture2 for meshes whose texture coordinates
// are animated: both texture-coordinate matrices are loaded on every draw.

#include "gfxlib/rendermethods/Qor3_Msh_Texture2.h"

using namespace ZQGLInternal;

const char* const Qor3_Msh_Texture2AnimUV_FieldNames[] = {
    "Parameters", "MVMatrix", "ModelMatrix", "IrradBlock", "GlobalColorScale", "Coordinates", "VtxColours", "UV",
    "UV1", "DirectNormals", "State", "Texture", "Texture1", "Offset", "RenderFlags", "FixedAlphaBlend",
    "FogTexture", "FogParams", "ComputationIndex", "GeomName_MatAnim0", "GeomName_MatAnim1", nullptr,
};
const int32_t Qor3_Msh_Texture2AnimUV_FieldSizes[] = {16, 64, 64, 16, 16, 6, 4, 4, 4, 3, 60,
                                                      88, 88, 16, 16, 16, 88, 16, 4, 64, 64};

void CompBlock003Qor3_Msh_Texture2AnimUV(PCodeData& run, StaticData& statics) { Texture2Block(run, statics, 3, true); }
void CompBlock004Qor3_Msh_Texture2AnimUV(PCodeData& run, StaticData& statics) { Texture2Block(run, statics, 4, true); }

namespace {

const BlockEntry kBlocks[] = {{3, CompBlock003Qor3_Msh_Texture2AnimUV}, {4, CompBlock004Qor3_Msh_Texture2AnimUV}};

const MemberLayout kLayout = {kTexture2Attributes, 5, 0xF200, kTexture2ComputationIndex, 2, true, false,
                              kBlocks, 2, SetTexture2Arrays};

}  // namespace

// Default program: bind textures 0 and 1; reserve 4 bytes per element of Parameters
// word 1; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Msh_Texture2AnimUV, 0, kLayout, 0x04, 0x00, 0x04, 0x01, 0x06, 0x00, 0x04, 0xFF, 0x00,
                          0x00, 0x00);
