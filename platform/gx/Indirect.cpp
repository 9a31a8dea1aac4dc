/*
 * Turns the indirect-texturing registers into ready settings and does the per-pixel arithmetic
 * with them. Load decodes the stage orders, scales, matrices and TEV selections, quantising the
 * matrices on the way. For a pixel, IndirectOffsets makes a texel into three signed offsets, and
 * IndirectCoordinateOffset puts them through a quantised matrix. From there on the arithmetic is
 * all integer.
 */
#include "platform/gx/Indirect.h"

#include <cmath>
#include <cstring>

namespace kestrel::gx {
namespace {

int32_t QuantiseElement(float value) {
  // NaN fails both range tests below and would reach the integer cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  const double scaled = static_cast<double>(value) * (1 << kIndirectMatrixFractionBits);
  if (scaled <= kIndirectMatrixMin) return kIndirectMatrixMin;
  if (scaled >= kIndirectMatrixMax) return kIndirectMatrixMax;
  // Exact: |scaled| < 1025 and a float has at most 24 significant bits.
  return static_cast<int32_t>(scaled < 0 ? -std::floor(-scaled + 0.5) : std::floor(scaled + 0.5));
}

}  // namespace

IndirectMatrix QuantiseIndirectMatrix(const float matrix[2][3], int32_t exponent) {
  IndirectMatrix m;
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) m.element[r][c] = QuantiseElement(matrix[r][c]);
  }
  // The limits also bound the shifts in IndirectCoordinateOffset: three products of 1024 and 255,
  // times 2^14 and shifted down by 3, still fit 32 bits.
  m.exponent = exponent < kIndirectExponentMin   ? kIndirectExponentMin
               : exponent > kIndirectExponentMax ? kIndirectExponentMax
                                                 : exponent;
  return m;
}

void IndirectOffsets(const Texel& texel, uint32_t format, uint32_t bias, int32_t offsets[3]) {
  static constexpr uint32_t kMask[4] = {0xFF, 0x1F, 0x0F, 0x07};
  const uint8_t components[3] = {texel.a, texel.b, texel.g};
  const uint32_t mask = kMask[format & 3];
  const int32_t biasValue = (format & 3) == 0 ? -128 : 1;
  for (int i = 0; i < 3; ++i) {
    offsets[i] = static_cast<int32_t>(components[i] & mask);
    if ((bias >> i) & 1) offsets[i] += biasValue;
  }
}

void IndirectCoordinateOffset(const IndirectMatrix& matrix, const int32_t offsets[3],
                              int32_t& ds, int32_t& dt) {
  // Products are 1/1024 units; 3 bits less gives 1/128 texels. The exponent folds
  // into the same shift so that the result is rounded down once.
  const int32_t up = matrix.exponent > 0 ? matrix.exponent : 0;
  const int32_t down = (kIndirectMatrixFractionBits - kIndirectOffsetFractionBits) +
                       (matrix.exponent < 0 ? -matrix.exponent : 0);
  int32_t result[2];
  for (int r = 0; r < 2; ++r) {
    int64_t dot = 0;
    for (int c = 0; c < 3; ++c) dot += static_cast<int64_t>(matrix.element[r][c]) * offsets[c];
    // Multiplies because dot may be negative; the right shift then rounds towards minus infinity.
    // Element 512 (0.5), offset 10 and exponent 1 give 5120 * 2 >> 3 = 1280, or 10 texels.
    result[r] = static_cast<int32_t>((dot * (int64_t{1} << up)) >> down);
  }
  ds = result[0];
  dt = result[1];
}

void IndirectState::Load(const RegisterState& state) {
  const uint32_t* bp = state.bp;
  // Set before the TEV loop, which compares each stage's selection with it.
  stageCount = bp[kBPNumIndStages] > kMaxIndirectStages ? kMaxIndirectStages : bp[kBPNumIndStages];
  for (uint32_t i = 0; i < kMaxIndirectStages; ++i) {
    const uint32_t order = bp[kBPIndOrder0 + i];
    const uint32_t scale = bp[kBPIndScale0 + i];
    IndirectStage& s = stages[i];
    s.texCoord = static_cast<uint8_t>(ind_order::kTexCoord.Get(order));
    s.texMap = static_cast<uint8_t>(ind_order::kTexMap.Get(order));
    s.scaleS = static_cast<uint8_t>(ind_scale::kS.Get(scale));
    s.scaleT = static_cast<uint8_t>(ind_scale::kT.Get(scale));
  }
  for (uint32_t m = 0; m < kIndirectMatrices; ++m) {
    const uint32_t* r = &bp[kBPIndMatrix0 + 8 * m];
    float elements[2][3];
    // The registers hold float bits, so they are copied, not converted.
    for (int k = 0; k < 6; ++k) std::memcpy(&elements[k / 3][k % 3], &r[k], 4);
    matrices[m] = QuantiseIndirectMatrix(elements, static_cast<int32_t>(r[6]));
  }
  for (uint32_t t = 0; t < 16; ++t) {
    const uint32_t w = bp[kBPTevStage0 + 8 * t + kTevIndirect];
    TevIndirectStage& s = tev[t];
    s.indirectStage = static_cast<uint8_t>(tev_indirect::kStage.Get(w));
    s.format = static_cast<uint8_t>(tev_indirect::kFormat.Get(w));
    s.bias = static_cast<uint8_t>(tev_indirect::kBias.Get(w));
    const uint32_t matrix = tev_indirect::kMatrix.Get(w);  // 0 off, 1-3 matrices 0-2, others off
    // An off selection stores index 0, still within matrices; enabled tells it from a real choice
    // of matrix 0.
    s.matrix = static_cast<uint8_t>(matrix >= 1 && matrix <= 3 ? matrix - 1 : 0);
    s.enabled = matrix >= 1 && matrix <= 3 && s.indirectStage < stageCount;
  }
}

}  // namespace kestrel::gx
