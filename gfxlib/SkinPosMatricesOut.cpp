// Skinning kernels in scalar form. The sums run in the order the paired-single code
// formed them (weights 0, 1, 2; model-view rows 0 to 3), so the GPU gets the same
// matrices.

#include "gfxlib/SkinPosMatricesOut.h"

#include <bit>

#include "platform/gx/GX.h"
#include "platform/os/OSReport.h"

namespace {

// Model data that the kernels mend is reported once per kind per run.
enum class SkinFault { kTooManyMatrices, kIndexOutsidePalette, kNothingToSkin, kCount };
bool g_reported[static_cast<int>(SkinFault::kCount)] = {};

void ReportOnce(SkinFault fault, const char* text, uint32_t a, uint32_t b) {
  bool& reported = g_reported[static_cast<int>(fault)];
  if (reported) return;
  reported = true;
  OSReport(text, a, b);
}

constexpr MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

const MATRIX4& PaletteMatrix(uint32_t weightBits, const MATRIX4* palette, uint32_t paletteCount) {
  const uint32_t index = weightBits & 0xFF;
  if (index >= paletteCount) {
    ReportOnce(SkinFault::kIndexOutsidePalette,
               "Skin: palette index %u outside a palette of %u matrices; the identity is used\n", index,
               paletteCount);
    return kIdentity;
  }
  return palette[index];
}

// Q = transpose(M) x B, rows 0-2: the GPU's column-vector position matrix.
void PositionMatrix(const MATRIX4& modelView, const MATRIX4& blended, float out[3][4]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = modelView.m[0][r] * blended.m[0][c];
      for (int k = 1; k < 4; ++k) sum += modelView.m[k][r] * blended.m[k][c];
      out[r][c] = sum;
    }
  }
}

// Written to the FIFO as the console wrote it to the command port: the load prefix,
// the word address, then the matrix row by row.
void LoadPositionMatrix(const float q[3][4], uint32_t matrixNumber) {
  GXWriteU32(skin_constants.loadPrefix);
  GXWriteU8(static_cast<uint8_t>(matrixNumber * 12));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) GXWriteF32(q[r][c]);
}

}  // namespace

MATRIX4 SkinBlendMatrix(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount) {
  const uint32_t bits[3] = {record.weight[0], record.weight[1], record.weight[2]};
  const MATRIX4& first = PaletteMatrix(bits[0], palette, paletteCount);
  // A zero second weight marks a rigid vertex group: the first matrix at full weight.
  if (std::bit_cast<float>(bits[1]) == 0.0f) return first;
  const MATRIX4& second = PaletteMatrix(bits[1], palette, paletteCount);
  const MATRIX4& third = PaletteMatrix(bits[2], palette, paletteCount);
  const float w0 = std::bit_cast<float>(bits[0]);
  const float w1 = std::bit_cast<float>(bits[1]);
  const float w2 = std::bit_cast<float>(bits[2]);
  MATRIX4 out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = w0 * first.m[r][c] + w1 * second.m[r][c] + w2 * third.m[r][c];
  return out;
}

void SkinGenerateMatrices(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount,
                          const MATRIX4& modelView, uint32_t matrixNumber) {
  const MATRIX4 blended = SkinBlendMatrix(record, palette, paletteCount);
  float q[3][4];
  PositionMatrix(modelView, blended, q);
  LoadPositionMatrix(q, matrixNumber);
}

MATRIX4* SkinGenMVPosMNrmMatrix(const SkinWeights& record, const MATRIX4* palette, uint32_t paletteCount,
                                const MATRIX4& modelView, uint32_t matrixNumber, MATRIX4* normalSlot) {
  const MATRIX4 blended = SkinBlendMatrix(record, palette, paletteCount);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) normalSlot->m[r][c] = blended.m[r][c];
  float q[3][4];
  PositionMatrix(modelView, blended, q);
  LoadPositionMatrix(q, matrixNumber);
  return normalSlot + 1;
}

void SkinPosMatricesOut(const SkinWeights* records, uint32_t count, const MATRIX4* palette,
                        uint32_t paletteCount, const MATRIX4& modelView, MATRIX4* normalMatrices) {
  if (count == 0) return;
  if (records == nullptr || palette == nullptr || paletteCount == 0 || normalMatrices == nullptr) {
    ReportOnce(SkinFault::kNothingToSkin, "Skin: %u matrices without records, palette or buffer (%u palette matrices); none loaded\n",
               count, paletteCount);
    return;
  }
  if (count > kSkinMaxMatrices) {
    ReportOnce(SkinFault::kTooManyMatrices, "Skin: %u matrices asked for; the GPU holds %u, the rest are not loaded\n",
               count, kSkinMaxMatrices);
    count = kSkinMaxMatrices;
  }
  MATRIX4* slot = normalMatrices;
  for (uint32_t i = 0; i < count; ++i) slot = SkinGenMVPosMNrmMatrix(records[i], palette, paletteCount, modelView, i, slot);
}
