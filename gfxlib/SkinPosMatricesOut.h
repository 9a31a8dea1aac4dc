#pragma once
// Skinning kernels: build a skinned primitive's position matrices from its bone
// palette and per-matrix weight records, multiply them by the model-view matrix and
// load them straight into the GPU's position-matrix memory through the FIFO; the
// matching normal matrices (the blended bone matrix, not multiplied by the model-view
// matrix and not inverted) go to a caller's buffer.
//
// Matrix i of a primitive is loaded into position-matrix slot i (matrix identifier
// 3 i, transform-unit words 12 i to 12 i + 11); the GPU holds ten such slots.
//
// Conventions: all matrices are row-major 4x4 floats (MATRIX4). The model-view
// matrix is the library's row-vector form (translation in the last row); the palette
// matrices, and so the normal matrices taken from them, are in the GPU's column-vector
// form (translation in the last column), and the GPU receives the transposed
// model-view matrix times the blended bone matrix. Weight records are model data,
// big-endian.
//
// Threads: the thread making GX calls (the one drawing the frame).

#include <cstdint>

#include "core/BigEndian.h"
#include "core/Matrix4.h"

// One weight record of a skinned primitive, as the model file holds it. The lowest
// 8 bits of each weight's bit pattern are the palette index of the matrix it weights;
// the weights are used as stored, index bits included.
struct SkinWeights {
  kestrel::be_u32 weight[3];  // float bit patterns
  kestrel::be_u32 unused;
};
static_assert(sizeof(SkinWeights) == 16);

// The command that loads one position matrix: transform-unit load of 12 words
// (count - 1 = 11), followed by the word address as one byte and the 12 floats.
struct SkinConstants {
  uint32_t loadPrefix;
};
inline constexpr SkinConstants skin_constants{0x10000B00};

// Position-matrix slots the GPU has; loads beyond them are not made.
inline constexpr uint32_t kSkinMaxMatrices = 10;

// Matrices of the skinning palette skinned meshes bind to (the skeletons' published
// animation buffer).
inline constexpr uint32_t kSkinPaletteMatrices = 80;

// The blended bone matrix B of a record (step 1 of the kernels). An index at or past
// `paletteCount` selects the identity. `palette` holds paletteCount > 0
// matrices.
MATRIX4 SkinBlendMatrix(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount);

// Per-matrix kernel: loads matrix `matrixNumber` (0-9) from `record` into the GPU and
// writes rows 0-2, columns 0-2 of the blended matrix into `*normalSlot` (the rest of
// the slot is left as it is). Gives the next slot.
MATRIX4* SkinGenMVPosMNrmMatrix(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount,
                                const MATRIX4& modelView, uint32_t matrixNumber, MATRIX4* normalSlot);

// The same kernel without the normal matrix.
void SkinGenerateMatrices(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount,
                          const MATRIX4& modelView, uint32_t matrixNumber);

// Runs the per-matrix kernel for records 0 to count - 1 into slots 0 to count - 1 of
// `normalMatrices`. A count above kSkinMaxMatrices loads the first ten; palette
// indices outside the palette select the identity. An empty or missing palette, or
// missing records or buffer, loads nothing. Each of these is reported once.
void SkinPosMatricesOut(const SkinWeights* records, uint32_t count, const MATRIX4* palette,
                        uint32_t paletteCount, const MATRIX4& modelView, MATRIX4* normalMatrices);
