// TextureVyx: a vector-UI shape filled with a texture placed by a texture matrix
// from its positions: texture x modulator x material colour plus the offset, drawn
// in the model's co-planar depth plane. A texture with a 32-bit palette split over
// two maps is put back together by two more stages.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/SkinBlockSteps.h"
#include "gfxlib/rendermethods/VectorUiSteps.h"

using namespace ZQGLInternal;

const char* const TextureVyx_FieldNames[] = {"Parameters",      "MVMatrix",        "State",
                                             "Texture",         "GeomName_TextureMatrix", "Coordinates",
                                             "ColourModulator", "ColourTranslate", "MatDiffuseColour",
                                             nullptr};
const int32_t TextureVyx_FieldSizes[] = {16, 64, 60, 88, 64, 6, 16, 16, 4};

namespace {

using ZQGL::TevStage;

enum Field : int {
  kParameters, kMVMatrix, kState, kTexture, kTextureMatrix, kCoordinates, kColourModulator, kColourTranslate,
  kMatDiffuse,
};

float gLastDepth = 0.0f;

// Positions through the texture matrix (transposed) at GX_TEXMTX0.
void LoadShapeTextureMatrix(const PCodeData& run) {
  float a[4][4];
  FieldMatrix(run, kTextureMatrix, a);
  LoadTextureMatrix(a, GX_TEXMTX0, GX_MTX3x4);
}

// Modulator, then material colour plus offset, on stages `first` and first + 1;
// the split path keeps the rest of those stages as the table holds them.
void SetColourTransformStages(int first) {
  TevStage& modulate = ZQGL::TevStages::gTevStages[first];
  modulate.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C0, GX_CC_ZERO);
  modulate.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A0, GX_CA_ZERO);
  TevStage& material = ZQGL::TevStages::gTevStages[first + 1];
  material.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  material.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_C2);
  material.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_ZERO);
}

void SetStages(bool splitPalette) {
  if (splitPalette) {
    SetSkinTextureStages(true, false);
    SetColourTransformStages(2);
    TevStage::SetNumActiveStages(4);
    return;
  }
  TevStage texture;
  texture.SetColourIn(GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO);
  texture.SetAlphaIn(GX_CA_ZERO, GX_CA_TEXA, GX_CA_A0, GX_CA_ZERO);
  texture.Use(0);
  TevStage& material = ZQGL::TevStages::gTevStages[1];
  material.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
  material.SetColourIn(GX_CC_ZERO, GX_CC_CPREV, GX_CC_C1, GX_CC_C2);
  material.SetAlphaIn(GX_CA_ZERO, GX_CA_APREV, GX_CA_A1, GX_CA_ZERO);
  TevStage::SetNumActiveStages(2);
}

}  // namespace

void CompBlock000TextureVyx(PCodeData& run, StaticData& statics) {
  auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture));
  const bool splitPalette = SetSplitPaletteSwaps(texture);
  if (run.stateChanged) {
    statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
    gLastDepth = kVectorUiDepthSentinel;
    SetVectorUiRunState(run, kColourModulator, kColourTranslate, statics);
    ZQGL::TARExtension::SetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_POS, GX_TEXMTX0, false, GX_PTIDENTITY);
    ZQGL::TARExtension::SetNumTexGens(1);
    if (statics.state != nullptr) statics.state->Use();
  }
  if (statics.state != nullptr) {
    PrimeVectorUiPlane(run, kMVMatrix, kCoordinates, gLastDepth);
    float matrix[4][4];
    FieldMatrix(run, kMVMatrix, matrix);
    LoadPositionMatrix(matrix);
    LoadShapeTextureMatrix(run);
    SetMaterialColour(run, kMatDiffuse);
    SetStages(splitPalette);
    if (run.bindTexture[0] && texture != nullptr) texture->Use();
    TevStage::SetHardware();
    DrawPrimitive(run, statics);
  }
  if (splitPalette) RestoreSplitPaletteSwaps();
}

namespace {

const MemberAttribute kAttributes[] = {{GX_VA_POS, GX_POS_XYZ, GX_S16, 3}};
const BlockEntry kBlocks[] = {{0, CompBlock000TextureVyx}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, kCoordinates);
  strides[0] = 6;
}

const MemberLayout kLayout = {kAttributes, 1, 0x200, -1, 0, false, false, kBlocks, 1, SetArrays};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_RENDER_METHOD(TextureVyx, 0, kLayout, 0x04, 0x00, 0x00, 0x00);
