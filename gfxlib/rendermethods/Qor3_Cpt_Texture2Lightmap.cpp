// Qor3_Cpt_Texture2Lightmap: two textures combined by mode, a third laid on by mode.

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

// UV, UV1 and UV2 sit next to each other at 7 to 9, one set for each texture. Names, sizes and the
// index table below must change together.
const char* const Qor3_Cpt_Texture2Lightmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "UV1", "UV2",
    "State", "GeomName_Texture", "GeomName_Texture1", "GeomName_Texture2", "Offset", "RenderFlags",
    "FixedAlphaBlend", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "FogTexture",
    "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_MatAnim1",
    "GeomName_MatAnim2", "GeomName_ComputationIndex", nullptr
};
// 29 sizes for 29 names; the closing null has none.
const int32_t Qor3_Cpt_Texture2Lightmap_FieldSizes[] = {16, 64, 64, 16, 6, 4, 3, 4, 4, 4, 60, 88, 88, 88, 16, 16, 16,
                                                        16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 64, 4};

namespace {

// Filled by position: after Colours at 5 the table jumps to State at 10, since normals and UVs
// have no slot. The textures at 11 to 13 pair in order with the matrices at 25 to 27.
constexpr CompartmentFields kTexture2LightmapFields = {0, 1, 2, 3, 4, 5, 10, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                                                       -1, -1, -1, {11, 12, 13}, {25, 26, 27}};

}  // namespace

// Default program: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture2Lightmap, CompartmentKind::kTexture2Lightmap,
                               kTexture2LightmapFields, 3,
                               0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00);
