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

struct GeoPrim_SingleDrawGouraud {
  static uint32_t gIdentifier;
  static int32_t gNumVolatiles;
  static uint8_t* gVolatileData[2];
  static const uint8_t* gLastVolatileSource[2];
  static uint8_t* gNoUploadsConstantSize[1];
  static uint8_t* gNoUploadsVariableSize[1];
  static const uint8_t gDefaultPCode[9];
};

uint32_t GeoPrim_SingleDrawGouraud::gIdentifier = 0;
int32_t GeoPrim_SingleDrawGouraud::gNumVolatiles = 2;
uint8_t* GeoPrim_SingleDrawGouraud::gVolatileData[2] = {};
const uint8_t* GeoPrim_SingleDrawGouraud::gLastVolatileSource[2] = {};
uint8_t* GeoPrim_SingleDrawGouraud::gNoUploadsConstantSize[1] = {};
uint8_t* GeoPrim_SingleDrawGouraud::gNoUploadsVariableSize[1] = {};
// Upload Coordinates (12 bytes a vertex) and Colours (4); end.
const uint8_t GeoPrim_SingleDrawGouraud::gDefaultPCode[9] = {0x03, 0x02, 0x0C, 0x03, 0x04, 0xFF, 0xFF, 0x00, 0x00};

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

using Statics = GeoPrim_SingleDrawGouraud;

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
};

const BlockEntry kBlocks[] = {{0, CompBlock000SingleDrawGouraud}};

const MemberDescription kMember = {
    "SingleDrawGouraud", kAttributes, 2, 0x1200, -1, 1, true, false, kBlocks, 1,
    {reinterpret_cast<const uint8_t*>(&Statics::gIdentifier), Statics::gVolatileData, Statics::gLastVolatileSource,
     2, Statics::gNoUploadsConstantSize, Statics::gNoUploadsVariableSize, Statics::gDefaultPCode},
};

StaticData gStaticData;

// Both arrays come from this draw's copies in the volatile buffer.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = run.volatileData[0];
  bases[1] = run.volatileData[1];
  strides[0] = 12;
  strides[1] = 4;
}

}  // namespace

void RenderSingleDrawGouraud(ZQGL::GeoPrim* primitive) { RunRenderEntry(primitive, kMember, gStaticData, SetArrays); }

ZQGL::RenderMethod rm_SingleDrawGouraud(RenderSingleDrawGouraud, SingleDrawGouraud_FieldNames,
                                        SingleDrawGouraud_FieldSizes, "SingleDrawGouraud");
