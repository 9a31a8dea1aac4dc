// The one-texture compartment members: Qor3_Cpt_Texture1 (texture times vertex
// colour), Qor3_Cpt_Texture1OneBitAlpha (texels whose alpha is 240 or below cut) and
// Qor3_Cpt_Texture1AnimUV (its texture matrix loaded on every draw).

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

// The fields of these members, in their registered order, and their sizes.
#define ZQGL_CPT_TEXTURE1_FIELDS \
  "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "State", \
  "GeomName_Texture", "ProjInfo", "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "Offset", \
  "RenderFlags", "FixedAlphaBlend", "FogTexture", "FogParams", "FadeTexture", "FadeParams", \
  "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_ComputationIndex", nullptr
#define ZQGL_CPT_TEXTURE1_SIZES \
  16, 64, 64, 16, 6, 4, 3, 4, 60, 88, 16, 88, 64, 16, 16, 16, 88, 16, 88, 16, 16, 64, 4

const char* const Qor3_Cpt_Texture1_FieldNames[] = {ZQGL_CPT_TEXTURE1_FIELDS};
const int32_t Qor3_Cpt_Texture1_FieldSizes[] = {ZQGL_CPT_TEXTURE1_SIZES};
const char* const Qor3_Cpt_Texture1OneBitAlpha_FieldNames[] = {ZQGL_CPT_TEXTURE1_FIELDS};
const int32_t Qor3_Cpt_Texture1OneBitAlpha_FieldSizes[] = {ZQGL_CPT_TEXTURE1_SIZES};
const char* const Qor3_Cpt_Texture1AnimUV_FieldNames[] = {ZQGL_CPT_TEXTURE1_FIELDS};
const int32_t Qor3_Cpt_Texture1AnimUV_FieldSizes[] = {ZQGL_CPT_TEXTURE1_SIZES};

namespace {

constexpr CompartmentFields kTexture1Fields = {0, 1, 2, 3, 4, 5, 8, 13, 14, 15, 10, 11, 12, 16, 17, 18, 19, 20, -1, -1,
                                               -1, {9, -1, -1}, {21, -1, -1}};

}  // namespace

// Default programs: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1, CompartmentKind::kTexture1, kTexture1Fields, 1,
                               0x04, 0x00, 0x00, 0x00);
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1OneBitAlpha, CompartmentKind::kTexture1OneBitAlpha, kTexture1Fields, 1,
                               0x04, 0x00, 0x00, 0x00);
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1AnimUV, CompartmentKind::kTexture1AnimUV, kTexture1Fields, 1,
                               0x04, 0x00, 0x00, 0x00);
