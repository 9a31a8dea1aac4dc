// The two-texture compartment members: a light map laid on the texture
// (Qor3_Cpt_Texture1Lightmap, and Qor3_Cpt_Texture1LightmapAnimUV with the light map's
// alpha), or two textures combined by mode (Qor3_Cpt_Texture2, and
// Qor3_Cpt_Texture2AnimUV with its texture matrices loaded on every draw, undoubled).

#include "gfxlib/rendermethods/CompartmentBlocks.h"
#include "gfxlib/rendermethods/CompartmentMembers.h"

using namespace ZQGLInternal;

// The fields of these members, in their registered order, and their sizes.
#define ZQGL_CPT_TWO_LAYER_FIELDS \
  "Parameters", "MVMatrix", "ViewMatrix", "Lights", "Coordinates", "Colours", "Normals", "UV", "UV1", "State", \
  "GeomName_Texture", "GeomName_Texture1", "Offset", "RenderFlags", "FixedAlphaBlend", "ProjInfo", \
  "GeomName_ProjectiveTexture", "GeomName_TextureProjectionMatrix", "FogTexture", "FogParams", "FadeTexture", \
  "FadeParams", "GeomName_ActiveLights", "GeomName_MatAnim0", "GeomName_MatAnim1", "GeomName_ComputationIndex", \
  nullptr
#define ZQGL_CPT_TWO_LAYER_SIZES \
  16, 64, 64, 16, 6, 4, 3, 4, 4, 60, 88, 88, 16, 16, 16, 16, 88, 64, 88, 16, 88, 16, 16, 64, 64, 4

const char* const Qor3_Cpt_Texture1Lightmap_FieldNames[] = {ZQGL_CPT_TWO_LAYER_FIELDS};
const int32_t Qor3_Cpt_Texture1Lightmap_FieldSizes[] = {ZQGL_CPT_TWO_LAYER_SIZES};
const char* const Qor3_Cpt_Texture1LightmapAnimUV_FieldNames[] = {ZQGL_CPT_TWO_LAYER_FIELDS};
const int32_t Qor3_Cpt_Texture1LightmapAnimUV_FieldSizes[] = {ZQGL_CPT_TWO_LAYER_SIZES};
const char* const Qor3_Cpt_Texture2_FieldNames[] = {ZQGL_CPT_TWO_LAYER_FIELDS};
const int32_t Qor3_Cpt_Texture2_FieldSizes[] = {ZQGL_CPT_TWO_LAYER_SIZES};
const char* const Qor3_Cpt_Texture2AnimUV_FieldNames[] = {ZQGL_CPT_TWO_LAYER_FIELDS};
const int32_t Qor3_Cpt_Texture2AnimUV_FieldSizes[] = {ZQGL_CPT_TWO_LAYER_SIZES};

namespace {

constexpr CompartmentFields kTwoLayerFields = {0, 1, 2, 3, 4, 5, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, -1, -1,
                                               -1, {10, 11, -1}, {23, 24, -1}};

}  // namespace

// Default programs: bind the textures; end.
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1Lightmap, CompartmentKind::kTexture1Lightmap, kTwoLayerFields, 2,
                               0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture1LightmapAnimUV, CompartmentKind::kTexture1LightmapAnimUV,
                               kTwoLayerFields, 2, 0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture2, CompartmentKind::kTexture2, kTwoLayerFields, 2,
                               0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
ZQGL_DEFINE_COMPARTMENT_MEMBER(Qor3_Cpt_Texture2AnimUV, CompartmentKind::kTexture2AnimUV, kTwoLayerFields, 2,
                               0x04, 0x00, 0x04, 0x01, 0x00, 0x00);
