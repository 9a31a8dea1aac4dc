/*
 * Prepares the GPU for refractive meshes before their texture stages are set. One function handles
 * fog, matrices, channels and the State; the other builds the projective texture matrix and its
 * generator. Both take the model-view matrix as big-endian bytes from the caller.
 */
#include "gfxlib/rendermethods/RefractiveSteps.h"

#include "core/BigEndian.h"
#include "gfxlib/GeoPrimState.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/Transform.h"

namespace ZQGLInternal {

namespace {

// Null data gives the identity, so a missing matrix leaves positions unchanged.
void LoadMatrix(const uint8_t* data, float out[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      out[r][c] = data != nullptr ? kestrel::LoadBEFloat(data + 16 * r + 4 * c) : (r == c ? 1.0f : 0.0f);
}

}  // namespace

void LoadRefractionMatrix(const PCodeData& run, const uint8_t* modelView, int projectionField, int indexField,
                          GXTexCoordID coordinate) {
  ZQGL::Transform projection;
  FieldMatrix(run, projectionField, projection.GetMatrix().m);
  // An index of 0.5 scales x by 0.95; a missing index field reads as 0 and leaves the projection
  // as it was.
  projection.GetMatrix().m[0][0] *= 1.0f - 0.1f * FieldFloat(run, indexField, 0);
  projection.GetMatrix().m[1][1] *= 1.0f - 0.1f * FieldFloat(run, indexField, 1);
  ZQGL::Transform m;
  LoadMatrix(modelView, m.GetMatrix().m);
  m.PostMult(projection);
  LoadTextureMatrix(m.GetMatrix().m, GX_TEXMTX0, GX_MTX3x4);
  ZQGL::TARExtension::SetTexCoordGen(coordinate, GX_TG_MTX3x4, GX_TG_POS, GX_TEXMTX0, false, GX_PTIDENTITY);
}

bool BeginRefractiveBlock(PCodeData& run, StaticData& statics, int stateField, int renderFlagsField,
                          const uint8_t* modelView, bool normalMatrix) {
  statics.state = reinterpret_cast<ZQGL::GeoPrimState*>(FieldData(run, stateField));
  // Leaves before any GPU state is touched; on false the caller has no State to draw with.
  if (statics.state == nullptr) return false;
  SetFogByRenderFlag(FieldFloat(run, renderFlagsField, 0));
  float matrix[4][4];
  LoadMatrix(modelView, matrix);
  LoadPositionMatrix(matrix);
  if (normalMatrix) LoadNormalMatrix(matrix);
  SetFrameColourChannels(statics, true);
  statics.state->Use();
  return true;
}

}  // namespace ZQGLInternal
