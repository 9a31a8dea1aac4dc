// Qor3_Cpt_DetailBillboard: a compartment surface (the one-texture block, whose
// surface fails the alpha test) and small upright billboards scattered along the
// edges of its triangle strips, two per edge, at places that are the same every
// frame; they take the stages and texture the block left, and pass where the texture
// alpha is above 254.

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"
#include "gfxlib/rendermethods/DetailBillboards.h"

using namespace ZQGLInternal;

const char* const Qor3_Cpt_DetailBillboard_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "State",
    "GeomName_Texture", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "Scale",
    "DetailBillboardParams", "DetailBillboardParams2", "Offset", "RenderFlags", "FixedAlphaBlend", "FogTexture",
    "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0",
    "GeomName_ComputationIndex", nullptr
};
const int32_t Qor3_Cpt_DetailBillboard_FieldSizes[] = {16, 64, 64, 16, 6,  4,  3,  4,  60, 88, 16, 88, 64,
                                                       16, 16, 16, 16, 16, 16, 88, 16, 88, 16, 16, 64, 4};

namespace {

const CompartmentMember kDetailBillboardMember = {
    CompartmentKind::kDetailBillboard,
    {0, 1, 2, 3, 4, 5, 8, 16, 17, 18, 10, 11, 12, 19, 20, 21, 22, 23, -1, -1, 14, {9, -1, -1}, {24, -1, -1}}};

}  // namespace

void CompBlock003Qor3_Cpt_DetailBillboard(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kDetailBillboardMember, 3);
}
// Block 4 is block 3: no lights, no normal matrix.
void CompBlock004Qor3_Cpt_DetailBillboard(PCodeData& run, StaticData& statics) {
  CompartmentBlock(run, statics, kDetailBillboardMember, 3);
}

namespace {

void DetailBillboardPass(PCodeData& run, StaticData&) {
  const CompartmentFields& f = kDetailBillboardMember.fields;
  DrawDetailBillboards(run, {f.coordinates, f.colours, f.offset, f.viewMatrix, f.detailParams});
}

const BlockEntry kDetailBillboardBlocks[] = {{3, CompBlock003Qor3_Cpt_DetailBillboard},
                                             {4, CompBlock004Qor3_Cpt_DetailBillboard}};

void DetailBillboardArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  SetCompartmentArrays(run, kDetailBillboardMember.fields.coordinates, kDetailBillboardMember.fields.coordinates + 3, 1,
                       bases, strides);
}

const MemberLayout kDetailBillboardLayout = {kCompartmentAttributes,    4, CompartmentAttributeMask(1), 25, 1, true,
                                             false, kDetailBillboardBlocks, 2, DetailBillboardArrays};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_RENDER_METHOD_WITH_PASS(Qor3_Cpt_DetailBillboard, 0, kDetailBillboardLayout, DetailBillboardPass, 0x04,
                                    0x00, 0x00, 0x00);
