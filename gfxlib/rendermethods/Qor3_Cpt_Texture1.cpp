// The one-texture compartment members: Qor3_Cpt_Texture1 (texture times vertex
// colour), Qor3_Cpt_Texture1OneBitAlpha (texels whose alpha is 240 or below cut) and
// Qor3_Cpt_Texture1AnimUV (its texture matrix loaded on every draw).

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

const char* const Qor3_Cpt_Texture1_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "State",
    "GeomName_Texture",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture1_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 88,
                                                64, 16, 16, 16, 88, 16, 88, 16, 16, 64, 4};

namespace {

const CompartmentMember kTexture1Member = {
    CompartmentKind::kTexture1,
    {0, 1, 2, 3, 4, 5, 8, 13, 14, 15, 10, 11, 12, 16, 17, 18, 19, 20, -1, -1, -1, {9, -1, -1}, {21, -1, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture1(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1Member, 3);
}
void CompBlock004Qor3_Cpt_Texture1(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1Member, 4);
}
void CompBlock005Qor3_Cpt_Texture1(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture1Member);
}

namespace {

const BlockEntry kTexture1Blocks[] = {
    {3, CompBlock003Qor3_Cpt_Texture1}, {4, CompBlock004Qor3_Cpt_Texture1}, {5, CompBlock005Qor3_Cpt_Texture1}};

void Texture1Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture1Member.fields.coordinates, kTexture1Member.fields.coordinates + 3, 1, bases,
                       strides);
}

const MemberLayout kTexture1Layout = {kCompartmentAttributes, 4, 0x5600,        22, 1, true, false,
                                      kTexture1Blocks,        3, Texture1Arrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture1, 0, kTexture1Layout, 0x04, 0x00, 0x00, 0x00);

const char* const Qor3_Cpt_Texture1OneBitAlpha_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "State",
    "GeomName_Texture",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture1OneBitAlpha_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 88,
                                                           64, 16, 16, 16, 88, 16, 88, 16, 16, 64, 4};

namespace {

const CompartmentMember kTexture1OneBitAlphaMember = {
    CompartmentKind::kTexture1OneBitAlpha,
    {0, 1, 2, 3, 4, 5, 8, 13, 14, 15, 10, 11, 12, 16, 17, 18, 19, 20, -1, -1, -1, {9, -1, -1}, {21, -1, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture1OneBitAlpha(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1OneBitAlphaMember, 3);
}
void CompBlock004Qor3_Cpt_Texture1OneBitAlpha(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1OneBitAlphaMember, 4);
}
void CompBlock005Qor3_Cpt_Texture1OneBitAlpha(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture1OneBitAlphaMember);
}

namespace {

const BlockEntry kTexture1OneBitAlphaBlocks[] = {{3, CompBlock003Qor3_Cpt_Texture1OneBitAlpha},
                                                 {4, CompBlock004Qor3_Cpt_Texture1OneBitAlpha},
                                                 {5, CompBlock005Qor3_Cpt_Texture1OneBitAlpha}};

void Texture1OneBitAlphaArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture1OneBitAlphaMember.fields.coordinates,
                       kTexture1OneBitAlphaMember.fields.coordinates + 3, 1, bases, strides);
}

const MemberLayout kTexture1OneBitAlphaLayout = {
    kCompartmentAttributes, 4, 0x5600, 22, 1, true, false, kTexture1OneBitAlphaBlocks, 3, Texture1OneBitAlphaArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture1OneBitAlpha, 0, kTexture1OneBitAlphaLayout, 0x04, 0x00, 0x00, 0x00);

const char* const Qor3_Cpt_Texture1AnimUV_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "State",
    "GeomName_Texture",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture1AnimUV_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 88,
                                                      64, 16, 16, 16, 88, 16, 88, 16, 16, 64, 4};

namespace {

const CompartmentMember kTexture1AnimUVMember = {
    CompartmentKind::kTexture1AnimUV,
    {0, 1, 2, 3, 4, 5, 8, 13, 14, 15, 10, 11, 12, 16, 17, 18, 19, 20, -1, -1, -1, {9, -1, -1}, {21, -1, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture1AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1AnimUVMember, 3);
}
void CompBlock004Qor3_Cpt_Texture1AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1AnimUVMember, 4);
}
void CompBlock005Qor3_Cpt_Texture1AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture1AnimUVMember);
}

namespace {

const BlockEntry kTexture1AnimUVBlocks[] = {{3, CompBlock003Qor3_Cpt_Texture1AnimUV},
                                            {4, CompBlock004Qor3_Cpt_Texture1AnimUV},
                                            {5, CompBlock005Qor3_Cpt_Texture1AnimUV}};

void Texture1AnimUVArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture1AnimUVMember.fields.coordinates, kTexture1AnimUVMember.fields.coordinates + 3, 1,
                       bases, strides);
}

const MemberLayout kTexture1AnimUVLayout = {
    kCompartmentAttributes, 4, 0x5600, 22, 1, true, false, kTexture1AnimUVBlocks, 3, Texture1AnimUVArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture1AnimUV, 0, kTexture1AnimUVLayout, 0x04, 0x00, 0x00, 0x00);
