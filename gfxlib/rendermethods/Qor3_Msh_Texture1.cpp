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

uint32_t GeoPrim_Qor3_Msh_Texture1::gIdentifier = 0;
int32_t GeoPrim_Qor3_Msh_Texture1::gNumVolatiles = 0;
uint8_t* GeoPrim_Qor3_Msh_Texture1::gVolatileData[1] = {};
const uint8_t* GeoPrim_Qor3_Msh_Texture1::gLastVolatileSource[1] = {};
uint8_t* GeoPrim_Qor3_Msh_Texture1::gNoUploadsConstantSize[1] = {};
uint8_t* GeoPrim_Qor3_Msh_Texture1::gNoUploadsVariableSize[1] = {};
// Bind texture 0; reserve 4 bytes per element of Parameters word 1; end.
const uint8_t GeoPrim_Qor3_Msh_Texture1::gDefaultPCode[9] = {0x04, 0x00, 0x06, 0x00, 0x04, 0xFF, 0x00, 0x00, 0x00};

void CompBlock000Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 0, false); }
void CompBlock003Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 3, false); }
void CompBlock004Qor3_Msh_Texture1(PCodeData& run, StaticData& statics) { Texture1Block(run, statics, 4, false); }

namespace {

using Statics = GeoPrim_Qor3_Msh_Texture1;

const BlockEntry kBlocks[] = {
    {0, CompBlock000Qor3_Msh_Texture1},
    {3, CompBlock003Qor3_Msh_Texture1},
    {4, CompBlock004Qor3_Msh_Texture1},
};

const MemberDescription kMember = {
    "Qor3_Msh_Texture1", kTexture1Attributes, 4, 0x7200, kTexture1ComputationIndex, 2, true, false,
    kBlocks, 3,
    {reinterpret_cast<const uint8_t*>(&Statics::gIdentifier), Statics::gVolatileData, Statics::gLastVolatileSource,
     0, Statics::gNoUploadsConstantSize, Statics::gNoUploadsVariableSize, Statics::gDefaultPCode},
};

StaticData gStaticData;

}  // namespace

void RenderQor3_Msh_Texture1(ZQGL::GeoPrim* primitive) {
  // Null unless this draw's program reserves the colour region.
  Statics::gNoUploadsVariableSize[0] = nullptr;
  RunRenderEntry(primitive, kMember, gStaticData, SetTexture1Arrays);
}

ZQGL::RenderMethod rm_Qor3_Msh_Texture1(RenderQor3_Msh_Texture1, Qor3_Msh_Texture1_FieldNames,
                                        Qor3_Msh_Texture1_FieldSizes, "Qor3_Msh_Texture1");
