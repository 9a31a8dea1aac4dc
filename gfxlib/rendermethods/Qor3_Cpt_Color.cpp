// Qor3_Cpt_Color: compartment geometry coloured by its vertices alone.

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

const char* const Qor3_Cpt_Color_FieldNames[] = {
    "Parameters",
    "MVMatrix",
    "ViewMatrix",
    "Lights",
    "Coordinates",
    "Colours",
    "Normals",
    "State",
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
    "GeomName_ComputationIndex",
    nullptr,
};
const int32_t Qor3_Cpt_Color_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  60, 16, 16,
                                             16, 16, 88, 64, 88, 16, 88, 16, 16, 4};

namespace {

const CompartmentMember kColorMember = {
    CompartmentKind::kColor,
    {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, -1, -1, -1, {-1, -1, -1}, {-1, -1, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_Color(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kColorMember, 3);
}
void CompBlock004Qor3_Cpt_Color(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kColorMember, 4);
}
void CompBlock005Qor3_Cpt_Color(PCodeData& run, StaticData& statics) {
  CompartmentProjectorBlock(run, statics, kColorMember);
}

namespace {

const BlockEntry kColorBlocks[] = {
    {3, CompBlock003Qor3_Cpt_Color}, {4, CompBlock004Qor3_Cpt_Color}, {5, CompBlock005Qor3_Cpt_Color}};

void ColorArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kColorMember.fields.coordinates, kColorMember.fields.coordinates + 3, 0, bases, strides);
}

const MemberLayout kColorLayout = {kCompartmentAttributes, 3, 0x1600, 19, 1, true, false, kColorBlocks, 3, ColorArrays};

}  // namespace

// Default program: bind the member's textures; end.
ZQGL_DEFINE_RENDER_METHOD(Qor3_Cpt_Color, 0, kColorLayout, 0x00, 0x00);
