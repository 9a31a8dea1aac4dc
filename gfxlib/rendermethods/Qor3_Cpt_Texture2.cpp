// The two-texture compartment members: a light map laid on the texture
// (Qor3_Cpt_Texture1Lightmap, and Qor3_Cpt_Texture1LightmapAnimUV with the light map's
// alpha), or two textures combined by mode (Qor3_Cpt_Texture2, and
// Qor3_Cpt_Texture2AnimUV with its texture matrices loaded on every draw, undoubled).

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

const char* const Qor3_Cpt_Texture1Lightmap_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "UV1",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_MatAnim1",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture1Lightmap_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16,
                                                        16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

const CompartmentMember kTexture1LightmapMember = {
    CompartmentKind::kTexture1Lightmap,
    {0, 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1, -1, -1, {10, 11, -1}, {23, 24, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture1Lightmap(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1LightmapMember, 3);
}
void CompBlock004Qor3_Cpt_Texture1Lightmap(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1LightmapMember, 4);
}
void CompBlock005Qor3_Cpt_Texture1Lightmap(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture1LightmapMember);
}

namespace {

const BlockEntry kTexture1LightmapBlocks[] = {{3, CompBlock003Qor3_Cpt_Texture1Lightmap},
                                              {4, CompBlock004Qor3_Cpt_Texture1Lightmap},
                                              {5, CompBlock005Qor3_Cpt_Texture1Lightmap}};

void Texture1LightmapArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture1LightmapMember.fields.coordinates, kTexture1LightmapMember.fields.coordinates + 3,
                       2, bases, strides);
}

const MemberLayout kTexture1LightmapLayout = {
    kCompartmentAttributes, 5, 0xD600, 25, 1, true, false, kTexture1LightmapBlocks, 3, Texture1LightmapArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture1Lightmap, 0, kTexture1LightmapLayout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);

const char* const Qor3_Cpt_Texture1LightmapAnimUV_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "UV1",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_MatAnim1",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture1LightmapAnimUV_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16,
                                                              16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

const CompartmentMember kTexture1LightmapAnimUVMember = {
    CompartmentKind::kTexture1LightmapAnimUV,
    {0, 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1, -1, -1, {10, 11, -1}, {23, 24, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture1LightmapAnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1LightmapAnimUVMember, 3);
}
void CompBlock004Qor3_Cpt_Texture1LightmapAnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture1LightmapAnimUVMember, 4);
}
void CompBlock005Qor3_Cpt_Texture1LightmapAnimUV(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture1LightmapAnimUVMember);
}

namespace {

const BlockEntry kTexture1LightmapAnimUVBlocks[] = {{3, CompBlock003Qor3_Cpt_Texture1LightmapAnimUV},
                                                    {4, CompBlock004Qor3_Cpt_Texture1LightmapAnimUV},
                                                    {5, CompBlock005Qor3_Cpt_Texture1LightmapAnimUV}};

void Texture1LightmapAnimUVArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture1LightmapAnimUVMember.fields.coordinates,
                       kTexture1LightmapAnimUVMember.fields.coordinates + 3, 2, bases, strides);
}

const MemberLayout kTexture1LightmapAnimUVLayout = {
    kCompartmentAttributes,      5, 0xD600, 25, 1, true, false, kTexture1LightmapAnimUVBlocks, 3,
    Texture1LightmapAnimUVArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture1LightmapAnimUV, 0, kTexture1LightmapAnimUVLayout, 0x04, 0x00, 0x04, 0x01,
                          0x00, 0x00);

const char* const Qor3_Cpt_Texture2_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "UV1",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_MatAnim1",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture2_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16,
                                                16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

const CompartmentMember kTexture2Member = {
    CompartmentKind::kTexture2,
    {0, 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1, -1, -1, {10, 11, -1}, {23, 24, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture2(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture2Member, 3);
}
void CompBlock004Qor3_Cpt_Texture2(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture2Member, 4);
}
void CompBlock005Qor3_Cpt_Texture2(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture2Member);
}

namespace {

const BlockEntry kTexture2Blocks[] = {
    {3, CompBlock003Qor3_Cpt_Texture2}, {4, CompBlock004Qor3_Cpt_Texture2}, {5, CompBlock005Qor3_Cpt_Texture2}};

void Texture2Arrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture2Member.fields.coordinates, kTexture2Member.fields.coordinates + 3, 2, bases,
                       strides);
}

const MemberLayout kTexture2Layout = {kCompartmentAttributes, 5, 0xD600,        25, 1, true, false,
                                      kTexture2Blocks,        3, Texture2Arrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture2, 0, kTexture2Layout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);

const char* const Qor3_Cpt_Texture2AnimUV_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "UV",
    "UV1",
    "State",
    "GeomName_Texture",
    "GeomName_Texture1",
    "Offset",
    "RenderFlags",
    "FixedAlphaBlend",
    "ProjInfo",
    "GeomName_ProjectiveTexture",
    "GeomName_TextureProjectionMatrix",
    "FogTexture",
    "FogParams",
    "FadeTexture",
    "FadeParams",
    "GeomName_ActiveLights",
    "GeomName_MatAnim0",
    "GeomName_MatAnim1",
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Texture2AnimUV_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  4,  60, 88, 88, 16,
                                                      16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

const CompartmentMember kTexture2AnimUVMember = {
    CompartmentKind::kTexture2AnimUV,
    {0, 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1, -1, -1, {10, 11, -1}, {23, 24, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Texture2AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture2AnimUVMember, 3);
}
void CompBlock004Qor3_Cpt_Texture2AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kTexture2AnimUVMember, 4);
}
void CompBlock005Qor3_Cpt_Texture2AnimUV(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kTexture2AnimUVMember);
}

namespace {

const BlockEntry kTexture2AnimUVBlocks[] = {{3, CompBlock003Qor3_Cpt_Texture2AnimUV},
                                            {4, CompBlock004Qor3_Cpt_Texture2AnimUV},
                                            {5, CompBlock005Qor3_Cpt_Texture2AnimUV}};

void Texture2AnimUVArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kTexture2AnimUVMember.fields.coordinates, kTexture2AnimUVMember.fields.coordinates + 3, 2,
                       bases, strides);
}

const MemberLayout kTexture2AnimUVLayout = {
    kCompartmentAttributes, 5, 0xD600, 25, 1, true, false, kTexture2AnimUVBlocks, 3, Texture2AnimUVArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Texture2AnimUV, 0, kTexture2AnimUVLayout, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
