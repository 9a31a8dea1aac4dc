#pragma once
// The light-map mesh methods (Qor3_Msh_Texture1Lightmap, Qor3_Msh_Texture2Lightmap)
// and what they share: their lit block's hardware lighting (an
// ambient colour and up to three directional lights from a light block, placed far
// away along each light's view-space direction) and the per-draw texture-coordinate
// matrices of their texture layers.
//
// Light block, 28 big-endian floats: directions of lights 0..2 (x, y, z, w) at 0, 4,
// 8; colours R, G, B of lights 0..2 at 12, 16, 20; the ambient R, G, B at 24.
//
// Threads: the render thread, inside a model draw.

#include "gfxlib/DrawProgram.h"
#include "gfxlib/RenderMethod.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"
#include "platform/gx/GX.h"

namespace ZQGLInternal {

// Channel 0 lit by the block's ambient colour and its non-black lights (the normal
// matrix is the model-view matrix); gives the mask of the lights loaded.
uint32_t SetLightMapLighting(const PCodeData& run, int mvField, int viewField, int lightField);

// Block 3: the frame's channels; block 4: the light block's lighting. Then the
// overbright colour flag on.
void SetLightMapChannels(const PCodeData& run, const StaticData& statics, int block, int mvField, int viewField,
                         int lightField);

// Texture layer `layer` (0..2): its texture bound (map and palette slot `layer`) when
// the program asks, then its texture-coordinate matrix as below.
void BindLayer(const PCodeData& run, int layer, int textureField, int matrixField);

// Texture layer `layer` (0..2): its matrix field transposed at GX_TEXMTX0 + 3 layer
// and a 3x4 generator from GX_TG_TEX0 + layer through it.
void LoadLayerTextureMatrix(const PCodeData& run, int layer, int matrixField);
// The same through texture matrix `id` (GX_TEXMTX0 and on).
void LoadLayerTextureMatrixAt(const PCodeData& run, int layer, int matrixField, uint32_t id);

}  // namespace ZQGLInternal

ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture1Lightmap, 0);
ZQGL_DECLARE_RENDER_METHOD(Qor3_Msh_Texture2Lightmap, 0);
