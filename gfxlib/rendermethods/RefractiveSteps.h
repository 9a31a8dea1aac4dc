#pragma once
// The refractive mesh methods Qor3_Msh_Refractive, Qor3_Msh_Refractive_Falloff,
// Qor3_Msh_Refractive_Texture1 and Qor3_Msh_Refractive_Texture1Lightmap, and what
// they share: a refraction texture sampled with projective coordinates from each
// vertex's position through MVMatrix x P', P' the projection matrix with its x and y
// scales shrunk by a tenth of the refractive indices; hardware fog by the fog flag;
// unlit vertex colours; the overbright raise of the last stage.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// GX_TEXMTX0 = transpose of MVMatrix x P' (3x4) and generator `coordinate` = a 3x4
// projective generator from the position through it. `modelView` is the matrix data
// (a field's or its volatile copy), big-endian.
void LoadRefractionMatrix(const PCodeData& run, const uint8_t* modelView, int projectionField, int indexField,
                          GXTexCoordID coordinate);

// The common steps before the stages: fog by the flag, the position matrix (and in
// block 4, when `normalMatrix`, the normal matrix) from `modelView`, unlit vertex
// colour channels, overbright colour on, the State sent. False when there is no
// State.
bool BeginRefractiveBlock(PCodeData& run, StaticData& statics, int stateField, int renderFlagsField,
                          const uint8_t* modelView, bool normalMatrix);

// The block of Qor3_Msh_Refractive and Qor3_Msh_Refractive_Falloff (same fields):
// the refraction texel (from the draw's volatile copy of the texture) times the
// vertex colour, doubled.
void PlainRefractiveBlock(PCodeData& run, StaticData& statics, int block);
// Their positions, colours, normals and texture coordinates.
void SetPlainRefractiveArrays(const PCodeData& run, ArrayBases& bases, ArrayStrides& strides);
extern const MemberAttribute kPlainRefractiveAttributes[4];
inline constexpr int kPlainRefractiveComputationIndex = 14;

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Refractive, 3);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Refractive_Falloff, 3);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Refractive_Texture1, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Refractive_Texture1Lightmap, 2);
