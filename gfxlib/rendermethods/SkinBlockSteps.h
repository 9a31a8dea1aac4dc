#pragma once
// What both skinned character methods do around their blocks: the 32-bit palette
// test and its swap tables, the texture stages, the skinning matrices from the
// palette, the world normal matrices and the per-vertex irradiance colours, the
// texture-coordinate adjust matrix.
//
// Threads: the render thread, inside a model draw.

#include <cstdint>

#include "core/Matrix4.h"
#include "gfxlib/DrawProgram.h"
#include "gfxlib/TAR.h"
#include "gfxlib/TevStage.h"
#include "gfxlib/rendermethods/RenderMethodFrame.h"

namespace ZQGLInternal {

// Field indices a skinned member's steps read.
struct SkinFields {
  int parameters;
  int palletMatrix;
  int weights;
  int mvMatrix;
  int modelMatrix;
  int irradBlock;
  int characterAlpha;
  int texture;
  int state;
  int directNormals;
  int mtxIndices;
  int nrmMatrices;
  int fogTexture;
  int stqAdjust;
};

// The skinning slots a draw uses: the Weights entry count, at most ten; 0 draws
// nothing.
uint32_t SkinSlotCount(const PCodeData& run, const SkinFields& fields);

// Whether a texture carries a 32-bit colour palette (split over two maps); when it
// does, swap tables 1 and 2 are set for reassembling it. The vector-UI methods share
// this and the split-palette stages below.
bool SetSplitPaletteSwaps(const ZQGL::TAR* texture);
// Swap tables 1 and 2 back at their defaults.
void RestoreSplitPaletteSwaps();

// The texture stages (stage 0, or 0 and 1 for a split palette) into the stage table;
// `konstAlpha` takes the ordinary path's alpha from the konst (the constant 1).
// Gives the number of stages.
int SetSkinTextureStages(bool splitPalette, bool konstAlpha);

// The skinning matrices of slots 0..slots-1 into the GPU, their blended 3x3 into the
// normal-matrix array (native copy `normals`, read from the field first).
void LoadSkinMatrices(const PCodeData& run, const SkinFields& fields, uint32_t slots, MATRIX4 normals[10]);

// GX_TEXCOORD0 from TEX0 through GX_TEXMTX0 = translate(StqAdjust).
void LoadStqAdjust(const PCodeData& run, const SkinFields& fields);

// The normal matrices of the used slots turned into world space (by the model
// matrix's 3x3), written back to the field; then the irradiance colour of every lit
// vertex into the draw's colour region.
void LightSkinVertices(const PCodeData& run, const SkinFields& fields, uint32_t slots, MATRIX4 normals[10]);

// The fraction of 256 a character alpha gives as a byte, saturated to 0..255.
uint8_t CharacterAlphaByte(float alpha);

}  // namespace ZQGLInternal
