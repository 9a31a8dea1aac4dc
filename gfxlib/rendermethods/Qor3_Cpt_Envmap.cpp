// The environment-mapped compartment members: one texture (Qor3_Cpt_Texture1Envmap)
// or two combined (Qor3_Cpt_Texture2Envmap), with an environment layer laid on by
// mode, looked up by the direction from the eye or as a splayed sphere map.

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

// SplayTexture at 11 and EnvMapType at 15 stand among the other fields, so a name inserted before
// them shifts the numbers used in kTexture1EnvmapFields.
const char* const Qor3_Cpt_Texture1Envmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "State",
    "GeomName_Texture", "GeomName_Texture1", "SplayTexture", "Offset", "RenderFlags", "FixedAlphaBlend",
    "EnvMapType", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "FogTexture",
    "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_MatAnim1",
    "GeomName_ComputationIndex", nullptr
};
// Sizes are in bytes and follow the order of the names: 88 for a texture, 64 for a 4x4 float
// matrix.
const int32_t Qor3_Cpt_Texture1Envmap_FieldSizes[] = {16, 64, 64, 16, 6, 4, 3, 4, 60, 88, 88, 88, 16, 16, 16, 16, 16,
                                                      88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

// The values follow the struct's order, not that of the names: EnvMapType (15) and SplayTexture
// (11) come after ActiveLights (23). The -1 next to them is the slot the billboard member fills
// with DetailBillboardParams. In the last two groups Texture and MatAnim0 (9, 24) share a slot, as
// do Texture1 and MatAnim1 (10, 25).
constexpr CompartmentFields kTexture1EnvmapFields = {0, 1, 2, 3, 4, 5, 8, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23,
                                                     15, 11, -1, {9, 10, -1}, {24, 25, -1}};

}  // namespace

// Default program: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1Envmap, CompartmentKind::kTexture1Envmap, kTexture1EnvmapFields, 1,
                               0x04, 0x00, 0x04, 0x01, 0x00, 0x00);

// UV1 at 8 moves State from 8 to 9, and Texture2 at 12 moves the fields from SplayTexture on by
// two, so Offset is 14 here and 12 in the one-texture member.
const char* const Qor3_Cpt_Texture2Envmap_FieldNames[] = {
    "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "UV1", "State",
    "GeomName_Texture", "GeomName_Texture1", "GeomName_Texture2", "SplayTexture", "Offset", "RenderFlags",
    "FixedAlphaBlend", "EnvMapType", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix",
    "FogTexture", "FogParams", "FadeTexture", "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0",
    "GeomName_MatAnim1", "GeomName_ComputationIndex", nullptr
};
const int32_t Qor3_Cpt_Texture2Envmap_FieldSizes[] = {16, 64, 64, 16, 6, 4, 3, 4, 4, 60, 88, 88, 88, 88, 16, 16, 16, 16,
                                                      16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4};

namespace {

// There are three textures but only two animation matrices, so Texture2 (12) has -1 in its matrix
// slot.
constexpr CompartmentFields kTexture2EnvmapFields = {0, 1, 2, 3, 4, 5, 9, 14, 15, 16, 18, 19, 20, 21, 22, 23, 24, 25,
                                                     17, 13, -1, {10, 11, 12}, {26, 27, -1}};

}  // namespace

// Default program: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture2Envmap, CompartmentKind::kTexture2Envmap, kTexture2EnvmapFields, 2,
                               0x04, 0x00, 0x04, 0x01, 0x04, 0x02, 0x00, 0x00);
