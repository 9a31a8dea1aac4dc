// SingleDrawGouraud: vertices with a position and a colour drawn from the CPU (the
// immediate drawers' run-time primitive). The default program copies both arrays
// into the volatile buffer on every draw; the pixel is the vertex colour.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

using namespace ZQGLInternal;

const char* const SingleDrawGouraud_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours", "State",
                                                    nullptr};
const int32_t SingleDrawGouraud_FieldSizes[] = {16, 64, 12, 4, 60};

ZQGL_DECLARE_RENDER_METHOD(SingleDrawGouraud, 2);

namespace {

enum Field : int { kParameters = 0, kMVMatrix = 1, kCoordinates = 2, kColours = 3, kState = 4 };

}  // namespace

void CompBlock000SingleDrawGouraud(PCodeData& run, StaticData& statics) {
  if (run.stateChanged) {
    statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
    SwitchFogOff();
    float matrix[4][4];
    FieldMatrix(run, kMVMatrix, matrix);
    LoadPositionMatrix(matrix);
    ZQGL::TARExtension::SetNumTexGens(0);
    UseVertexColourStage();
    SetFrameColourChannels(statics, false);
    if (statics.state != nullptr) statics.state->Use();
  }
  ZQGL::TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

namespace {

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
};

const BlockEntry kBlocks[] = {{0, CompBlock000SingleDrawGouraud}};

// Both arrays come from this draw's copies in the volatile buffer.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = run.volatileData[0];
  bases[1] = run.volatileData[1];
  strides[0] = 12;
  strides[1] = 4;
}

const MemberLayout kLayout = {kAttributes, 2, 0x1200, -1, 1, true, false, kBlocks, 1, SetArrays};

}  // namespace

// Default program: upload Coordinates (12 bytes a vertex) and Colours (4); end.
ZQGL_DEFINE_RENDER_METHOD(SingleDrawGouraud, 2, kLayout, 0x03, 0x02, 0x0C, 0x03, 0x04, 0xFF, 0xFF, 0x00, 0x00);
