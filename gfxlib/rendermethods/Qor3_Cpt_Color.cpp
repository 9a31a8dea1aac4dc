// Qor3_Cpt_Color: compartment geometry coloured by its vertices alone.

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

// The position of a name is its field number, which kColorFields below refers to, so names, sizes
// and those indices must change together. The closing nullptr has no size entry.
const char* const Qor3_Cpt_Color_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "State", "Offset",
    "RenderFlags", "FixedAlphaBlend", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix",
    "FogTexture", "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_ComputationIndex",
    nullptr
};
const int32_t Qor3_Cpt_Color_FieldSizes[] = {16, 64, 64, 16, 6, 4, 3, 60, 16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16,
                                             4};

namespace {

// Normals (6) has no entry, hence the jump from 5 to 7, and neither has ComputationIndex (19). The
// -1 values mark fields this member lacks, among them the surface textures and their matrices.
constexpr CompartmentFields kColorFields = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, -1, -1, -1,
                                            {-1, -1, -1}, {-1, -1, -1}};

}  // namespace

// Default program: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Color, CompartmentKind::kColor, kColorFields, 0, 0x00, 0x00);
