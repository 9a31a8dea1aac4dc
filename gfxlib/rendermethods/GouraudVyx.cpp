// GouraudVyx: a vector-UI shape of one colour: the material colour times the
// modulator plus the offset, drawn in the model's co-planar depth plane.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/VectorUiSteps.h"

using namespace ZQGLInternal;

// The names, the sizes and the Field enum share one order, so a change to one must be made in all
// three. Only the names end with a null.
const char* const GouraudVyx_FieldNames[] = {"Parameters",      "MVMatrix",        "State",           "Coordinates",
                                             "ColourModulator", "ColourTranslate", "MatDiffuseColour", nullptr};
const int32_t GouraudVyx_FieldSizes[] = {16, 64, 60, 6, 16, 16, 4};

namespace {

using ZQGL::TevStage;

enum Field : int { kParameters, kMVMatrix, kState, kCoordinates, kColourModulator, kColourTranslate, kMatDiffuse };

// Kept between calls, so that draws in the same run share it.
float gLastDepth = 0.0f;

}  // namespace

void CompBlock000GouraudVyx(PCodeData& run, StaticData& statics) {
  if (run.stateChanged) {
    // Reset at each state change so that a depth left by an earlier run is not taken for this
    // one's.
    gLastDepth = kVectorUiDepthSentinel;
    statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
    ZQGL::TARExtension::SetNumTexGens(0);
    TevStage stage;
    stage.SetTextureMapAndUVs(GX_TEXMAP_NULL, GX_TEXCOORD_NULL);
    stage.SetColourIn(GX_CC_ZERO, GX_CC_C0, GX_CC_C1, GX_CC_C2);  // offset + material x modulator
    // Alpha is material times modulator; unlike the colour, it gets no offset.
    stage.SetAlphaIn(GX_CA_ZERO, GX_CA_A0, GX_CA_A1, GX_CA_ZERO);
    stage.Use(0);
    SetVectorUiRunState(run, kColourModulator, kColourTranslate, statics);
    TevStage::SetNumActiveStages(1);
    if (statics.state != nullptr) statics.state->Use();
  }
  // Tested outside the state change because later draws in the run reuse the stored pointer, which
  // may be null.
  if (statics.state == nullptr) return;
  PrimeVectorUiPlane(run, kMVMatrix, kCoordinates, gLastDepth);
  float matrix[4][4];
  FieldMatrix(run, kMVMatrix, matrix);
  LoadPositionMatrix(matrix);
  // Set for each draw, while the modulator and offset are set only when the state changes.
  SetMaterialColour(run, kMatDiffuse);
  TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

namespace {

const MemberAttribute kAttributes[] = {{GX_VA_POS, GX_POS_XYZ, GX_S16, 3}};
const BlockEntry kBlocks[] = {{0, CompBlock000GouraudVyx}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  // Entry 0 matches the single position attribute; three 16-bit coordinates make the stride of 6
  // bytes.
  bases[0] = FieldData(run, kCoordinates);
  strides[0] = 6;
}

const MemberLayout kLayout = {kAttributes, 1, 0x200, -1, 0, false, false, kBlocks, 1, SetArrays};

}  // namespace

// Default program: end.
ZQGL_DEFINE_RENDER_METHOD(GouraudVyx, 0, kLayout, 0x00, 0x00);
