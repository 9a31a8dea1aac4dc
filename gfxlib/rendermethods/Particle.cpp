// Particle: textured primitives with float positions and texture coordinates and no
// vertex colour: the texture's colour and alpha, unlit, through the stage the frame
// resets on a change. A run of Particle primitives takes its position matrix, State
// and channels from its first primitive.

#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

using namespace ZQGLInternal;

ZQGL_DECLARE_RENDER_METHOD(Particle, 0);

const char* const Particle_FieldNames[] = {"Parameters", "MVMatrix", "ViewMatrix", "Coordinates",
                                           "Normals",    "UV",       "Texture",    "State",
                                           nullptr};
const int32_t Particle_FieldSizes[] = {16, 64, 64, 12, 6, 8, 88, 60};

namespace {

enum Field : int { kParameters, kMVMatrix, kViewMatrix, kCoordinates, kNormals, kUV, kTexture, kState };

}  // namespace

void CompBlock000Particle(PCodeData& run, StaticData& statics) {
  if (run.stateChanged) {
    statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, kState));
    float matrix[4][4];
    FieldMatrix(run, kMVMatrix, matrix);
    LoadPositionMatrix(matrix);
    SetFrameColourChannels(statics, false);
    if (statics.state != nullptr) statics.state->Use();
  }
  if (statics.state == nullptr) return;
  if (run.bindTexture[0]) {
    if (auto* texture = reinterpret_cast<ZQGL::TAR*>(FieldData(run, kTexture))) texture->Use();
  }
  ZQGL::TevStage::SetHardware();
  DrawPrimitive(run, statics);
}

namespace {

const MemberAttribute kAttributes[] = {
    {GX_VA_POS, GX_POS_XYZ, GX_F32, 0},
    {GX_VA_NRM, GX_NRM_XYZ, GX_S16, 14},
    {GX_VA_TEX0, GX_TEX_ST, GX_F32, 0},
};
const BlockEntry kBlocks[] = {{0, CompBlock000Particle}};

void SetArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides) {
  bases[0] = FieldData(run, kCoordinates), strides[0] = 12;
  bases[1] = FieldData(run, kNormals), strides[1] = 6;
  bases[2] = FieldData(run, kUV), strides[2] = 8;
}

const MemberLayout kLayout = {kAttributes, 3, 0x4600, -1, 0, false, false, kBlocks, 1, SetArrays};

}  // namespace

// Default program: bind texture 0; end.
ZQGL_DEFINE_RENDER_METHOD(Particle, 0, kLayout, 0x04, 0x00, 0x00, 0x00);
