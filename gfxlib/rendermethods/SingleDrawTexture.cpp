// SingleDrawTexture: vertices with a position, a colour and texture coordinates drawn
// from the CPU (the textured immediate drawer's run-time primitive): the texture
// times the vertex colour. The default program binds the texture and copies the
// three arrays into the volatile buffer on every draw. A primitive without a texture
// draws the vertex colours alone.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/ImmediateDraw.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

using namespace ZQGLInternal;

const char* const SingleDrawTexture_FieldNames[] = {"Parameters", "MVMatrix", "Coordinates", "Colours",
                                                    "UV",         "Texture",  "State",       nullptr};
const int32_t SingleDrawTexture_FieldSizes[] = {16, 64, 12, 4, 8, 88, 60};

ZQGL_DECLARE_RENDER_METHOD(SingleDrawTexture, 3);

namespace {

enum Field : int { kParameters = 0, kMVMatrix = 1, kCoordinates = 2, kColours = 3, kUV = 4, kTexture = 5, kState = 6 };

}  // namespace

void CompBlock000SingleDrawTexture(PCodeData& run, StaticData& statics) {
  if (run.stateChanged) {
    statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
    SwitchFogOff();
    float matrix[4][4];
    FieldMatrix(run, kMVMatrix, matrix);
    LoadPositionMatrix(matrix);
    SetFrameColourChannels(statics, false);
    if (statics.state != nullptr) statics.state->Use();
  }
  if (run.bindTexture[0]) {
    // The stage left by the defaults samples map 0 with coordinate 0 times the colour.
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) {
      texture->Use();
    } else {
      UseVertexColourStage();
    }
  }
  ZQGL::TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

namespace {

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
    {GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0},
    {GX_VA_TEX0, GX_TEX_ST, GX_F32, 0},
};

const BlockEntry kBlocks[] = {{0, CompBlock000SingleDrawTexture}};

// The three arrays come from this draw's copies in the volatile buffer.
void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = run.volatileData[0];
  bases[1] = run.volatileData[1];
  bases[2] = run.volatileData[2];
  strides[0] = 12;
  strides[1] = 4;
  strides[2] = 8;
}

const MemberLayout kLayout = {kAttributes, 3, 0x5200, -1, 1, true, false, kBlocks, 1, SetArrays};

}  // namespace

// Default program: bind texture 0; upload Coordinates (12 bytes a vertex), Colours (4) and UV
// (8); end.
ZQGL_DEFINE_RENDER_METHOD(SingleDrawTexture, 3, kLayout, 0x04, 0x00, 0x03, 0x02, 0x0C, 0x03, 0x04, 0x04, 0x08, 0xFF,
                          0xFF, 0x00, 0x00);
