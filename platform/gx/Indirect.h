#pragma once
// Indirect texturing: a TEV stage may offset its texture coordinate by a texel of
// another texture (the indirect texture) put through a small matrix. The pipeline
// samples the indirect texture per pixel, turns the texel into signed offsets here,
// multiplies them by the stage's matrix and adds the result, in texels of the stage's
// own texture, to the stage's coordinate before that texture is sampled. GX.md
// records the precision and what is left out.
//
// Threads: pure functions and a settings record, used on the command processor's
// thread.

#include <cstdint>

#include "platform/gx/RegisterState.h"
#include "platform/gx/TextureFormats.h"

namespace kestrel::gx {

inline constexpr uint32_t kMaxIndirectStages = 4;
inline constexpr uint32_t kIndirectMatrices = 3;
// Matrix elements are signed fixed point with this many fraction bits, -1 to
// 1 - 1/1024.
inline constexpr int kIndirectMatrixFractionBits = 10;
inline constexpr int32_t kIndirectMatrixMin = -(1 << kIndirectMatrixFractionBits);
inline constexpr int32_t kIndirectMatrixMax = (1 << kIndirectMatrixFractionBits) - 1;
// Scale exponents outside this range are saturated to it.
inline constexpr int32_t kIndirectExponentMin = -17;
inline constexpr int32_t kIndirectExponentMax = 14;
// Coordinate offsets come out in 1/128 texel units.
inline constexpr int kIndirectOffsetFractionBits = 7;

struct IndirectMatrix {
  int32_t element[2][3] = {};  // 1/1024 units; row 0 gives the s offset, row 1 t
  int32_t exponent = 0;        // the result is scaled by 2^exponent
};

// From the matrix as loaded (floats) and its exponent: each element rounded to the
// nearest 1/1024 (halves away from zero) and saturated, NaN as 0.
IndirectMatrix QuantiseIndirectMatrix(const float matrix[2][3], int32_t exponent);

// The indirect texel's offsets S, T, U (alpha, blue and green, as the GPU reads them).
// Format 0 (8 bits) takes the whole component, 1-3 its low 5, 4 or 3 bits; `bias`
// bits 0-2 (S, T, U) subtract 128 from an 8-bit offset and add 1 to a narrower one.
void IndirectOffsets(const Texel& texel, uint32_t format, uint32_t bias, int32_t offsets[3]);

// The matrix times the offsets times 2^exponent, in 1/128 texels, rounded down once.
void IndirectCoordinateOffset(const IndirectMatrix& matrix, const int32_t offsets[3],
                              int32_t& ds, int32_t& dt);

// One indirect stage: where its texture coordinate and texture come from.
struct IndirectStage {
  uint8_t texCoord = 0;
  uint8_t texMap = 0;   // kTevTextureMaps and above: none
  uint8_t scaleS = 0;   // the coordinate is divided by 2^scale
  uint8_t scaleT = 0;
};

// What a TEV stage does with an indirect stage.
struct TevIndirectStage {
  bool enabled = false;  // a matrix is chosen and the indirect stage is in use
  uint8_t indirectStage = 0;
  uint8_t format = 0;
  uint8_t bias = 0;
  uint8_t matrix = 0;  // 0-2
};

// The indirect settings of the register state (Packets.h: kBPNumIndStages,
// kBPIndOrder0, kBPIndScale0, kBPIndMatrix0, kTevIndirect).
struct IndirectState {
  uint32_t stageCount = 0;
  IndirectStage stages[kMaxIndirectStages];
  IndirectMatrix matrices[kIndirectMatrices];
  TevIndirectStage tev[16];

  void Load(const RegisterState& state);
};

}  // namespace kestrel::gx
