// TEV's evaluation sixteen pixels at a time with AVX2 (see HostSimd.h): the SSE2 loop
// of Tev::EvaluateRows in 256-bit registers, each 16-bit lane worked as there.

#include "platform/gx/Color8Lanes.h"
#include "platform/gx/HostSimd.h"
#include "platform/gx/Tev.h"
#include "platform/gx/TevSlots.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kestrel::gx {

using namespace tev_slots;

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// NarrowLanes, CombineLanes, MultiplyLanes and CompareLanes for sixteen pixels: the
// same 16-bit lane operations, so each lane gets what the eight-pixel forms give it.
KESTREL_AVX2 inline __m256i NarrowSixteen(__m256i v) {
  // Inputs a, b and c may come from registers holding -1024 to 1023. CombineSixteen needs them cut
  // to 0 to 255, so that its weighted sum, at most 65025, fits an unsigned 16-bit lane.
  return _mm256_min_epi16(_mm256_max_epi16(v, _mm256_setzero_si256()), _mm256_set1_epi16(255));
}

// Evaluates the formula given at CompiledStage within 16 bits by carrying the quotient and
// remainder of interpolated / 255 separately. With a = 0, b = 101, c = 128, d = 0, no bias and
// mult 2, interpolated is 12928, quotient 50, remainder 178; whole is 50, dividend 2295 + 356 =
// 2651, fraction 5, and the result 50 - 4 + 5 = 51.
KESTREL_AVX2 inline __m256i CombineSixteen(__m256i a, __m256i b, __m256i c, __m256i d, int32_t sign,
                                           int32_t biasTerm, int32_t mult, int32_t low, int32_t high) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), c);
  const __m256i interpolated = _mm256_add_epi16(_mm256_mullo_epi16(inverse, a), _mm256_mullo_epi16(c, b));
  // Exact division by 255 for 16-bit values. The high multiply must be unsigned because
  // interpolated can exceed 32767.
  const __m256i quotient =
      _mm256_srli_epi16(_mm256_mulhi_epu16(interpolated, _mm256_set1_epi16(static_cast<int16_t>(0x8081))), 7);
  const __m256i remainder = _mm256_sub_epi16(interpolated, _mm256_mullo_epi16(quotient, _mm256_set1_epi16(255)));
  // mult counts halves, as the formula divides by 510: 1 halves the result, 2 keeps it, 8
  // quadruples it.
  const __m128i shift = _mm_cvtsi32_si128(mult == 1 ? 0 : mult == 2 ? 1 : mult == 4 ? 2 : 3);
  const __m256i biased = _mm256_add_epi16(d, _mm256_set1_epi16(static_cast<int16_t>(biasTerm / 255)));
  const __m256i m = sign < 0 ? _mm256_sub_epi16(biased, quotient) : _mm256_add_epi16(biased, quotient);
  const __m256i scaled = _mm256_sll_epi16(m, shift);
  // The arithmetic shift rounds down, so scaled = 2 x whole + odd holds below zero too: -3 gives
  // whole -2 and odd 1.
  const __m256i whole = _mm256_srai_epi16(scaled, 1);
  const __m256i odd = _mm256_and_si256(scaled, _mm256_set1_epi16(1));
  // 2040 is 4 x 510. It keeps the dividend positive when part, at most 254 x 8 = 2032, is
  // subtracted; rounded takes the 4 off again.
  const __m256i base =
      _mm256_add_epi16(_mm256_mullo_epi16(odd, _mm256_set1_epi16(255)), _mm256_set1_epi16(255 + 2040));
  const __m256i part = _mm256_sll_epi16(remainder, shift);
  const __m256i dividend = sign < 0 ? _mm256_sub_epi16(base, part) : _mm256_add_epi16(base, part);
  // Divides by 510, exact over the dividend's range of 263 to 4582.
  const __m256i fraction = _mm256_srli_epi16(_mm256_mulhi_epu16(dividend, _mm256_set1_epi16(8225)), 6);
  const __m256i rounded = _mm256_add_epi16(_mm256_sub_epi16(whole, _mm256_set1_epi16(4)), fraction);
  return _mm256_min_epi16(_mm256_max_epi16(rounded, _mm256_set1_epi16(static_cast<int16_t>(low))),
                          _mm256_set1_epi16(static_cast<int16_t>(high)));
}

// Divides by 255 to nearest without a remainder step: 101 x 128 + 128 = 13056, plus its high byte
// 51 is 13107, whose high byte is the result 51. The largest sum, 65407, still fits the lane.
KESTREL_AVX2 inline __m256i MultiplySixteen(__m256i b, __m256i c) {
  const __m256i product = _mm256_add_epi16(_mm256_mullo_epi16(b, c), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(product, _mm256_srli_epi16(product, 8)), 8);
}

KESTREL_AVX2 inline __m256i CompareSixteen(__m256i a, __m256i b, __m256i c, __m256i d, uint8_t compare,
                                           int32_t low, int32_t high) {
  // A lane that holds is all ones, so the AND below keeps c there and gives 0 elsewhere.
  const __m256i holds = compare == 1 ? _mm256_cmpgt_epi16(a, b) : _mm256_cmpeq_epi16(a, b);
  const __m256i sum = _mm256_add_epi16(d, _mm256_and_si256(c, holds));
  return _mm256_min_epi16(_mm256_max_epi16(sum, _mm256_set1_epi16(static_cast<int16_t>(low))),
                          _mm256_set1_epi16(static_cast<int16_t>(high)));
}

// Sixteen consecutive pixels as four rows (red, green, blue, alpha): pixels 0-7 in
// the low halves, 8-15 in the high ones, each half as LoadColorRows makes it.
KESTREL_AVX2 inline void LoadColorRowsSixteen(const Color8* pixels, __m256i rows[4]) {
  __m128i low[4], high[4];
  LoadColorRows(pixels, low);
  LoadColorRows(pixels + 8, high);
  for (uint32_t k = 0; k < 4; ++k) rows[k] = _mm256_set_m128i(high[k], low[k]);
}

KESTREL_AVX2 inline void RowsToColorsSixteen(const __m256i rows[4], Color8* out) {
  __m128i low[4], high[4];
  for (uint32_t k = 0; k < 4; ++k) {
    low[k] = _mm256_castsi256_si128(rows[k]);
    high[k] = _mm256_extracti128_si256(rows[k], 1);
  }
  RowsToColors(low, out);
  RowsToColors(high, out + 8);
}

// The aligned load relies on m_initialLanes being alignas(16) with rows of 16 bytes.
KESTREL_AVX2 inline __m256i InitialLanes(const int16_t (&lanes)[8]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

}  // namespace

// Tev::EvaluateRows' loop, sixteen pixels a pass.
KESTREL_AVX2 uint32_t Tev::EvaluateSixteens(const TevRows& rows, uint32_t count, Color8* colors) const {
  constexpr uint32_t kLanes = 16;
  __m256i v[4 * kSlotCount];
  for (uint32_t i = 0; i < 4 * kSlotCount; ++i) v[i] = InitialLanes(m_initialLanes[i]);
  uint32_t first = 0;
  for (; first + kLanes <= count; first += kLanes) {
    // Only register rows need restoring between passes: texel, raster and konst rows are refilled
    // by each stage that reads them, and the constants are not written.
    if (first != 0) {
      for (uint32_t r = 0; r < m_writtenRowCount; ++r) {
        const uint8_t row = m_writtenRows[r];
        v[row] = InitialLanes(m_initialLanes[row]);
      }
    }
    __m256i out[4] = {v[0], v[1], v[2], v[3]};
    for (uint32_t i = 0; i < m_stageCount; ++i) {
      const CompiledStage& cs = m_compiled[i];
      if (cs.readsTexel) {
        if (!cs.hasTexture) {
          for (uint32_t k = 0; k < 4; ++k) v[4 * kTexel + k] = _mm256_set1_epi16(255);
        } else {
          __m256i texels[4];
          // Texel rows are indexed by stage, not by texture map number.
          LoadColorRowsSixteen(rows.textures[i] + first, texels);
          for (uint32_t k = 0; k < 4; ++k) v[4 * kTexel + k] = texels[cs.texSwap[k]];
        }
      }
      if (cs.readsRaster) {
        if (cs.rasterNull) {
          for (uint32_t k = 0; k < 4; ++k) v[4 * kRaster + k] = _mm256_setzero_si256();
        } else {
          __m256i raster[4];
          LoadColorRowsSixteen(rows.channels[cs.channel] + first, raster);
          for (uint32_t k = 0; k < 4; ++k) v[4 * kRaster + k] = raster[cs.rasSwap[k]];
        }
      }
      if (cs.readsKonst) {
        for (uint32_t k = 0; k < 4; ++k) v[4 * kKonst + k] = _mm256_set1_epi16(static_cast<int16_t>(cs.konst[k]));
      }
      // All four lanes are computed into out before any is stored, so a stage that writes a
      // register it also reads still sees the old value.
      for (uint32_t j = 0; j < 4; ++j) {
        if (cs.passesD[j]) {
          out[j] = _mm256_min_epi16(_mm256_max_epi16(v[cs.in[3][j]], _mm256_set1_epi16(static_cast<int16_t>(cs.low[j]))),
                                    _mm256_set1_epi16(static_cast<int16_t>(cs.high[j])));
          continue;
        }
        if (cs.multipliesBC[j]) {
          out[j] = MultiplySixteen(NarrowSixteen(v[cs.in[1][j]]), NarrowSixteen(v[cs.in[2][j]]));
          continue;
        }
        if (cs.compare[j] != 0) {
          out[j] = CompareSixteen(NarrowSixteen(v[cs.in[0][j]]), NarrowSixteen(v[cs.in[1][j]]),
                                  NarrowSixteen(v[cs.in[2][j]]), v[cs.in[3][j]], cs.compare[j], cs.low[j], cs.high[j]);
          continue;
        }
        out[j] = CombineSixteen(NarrowSixteen(v[cs.in[0][j]]), NarrowSixteen(v[cs.in[1][j]]),
                                NarrowSixteen(v[cs.in[2][j]]), v[cs.in[3][j]], cs.sign[j], cs.bias[j], cs.mult[j],
                                cs.low[j], cs.high[j]);
      }
      for (uint32_t j = 0; j < 3; ++j) v[cs.colorOut + j] = out[j];
      v[cs.alphaOut] = out[3];
    }
    // out holds the last stage's result, whichever registers that stage wrote.
    RowsToColorsSixteen(out, colors + first);
  }
  return first;
}
#else

// Reports no pixels done, which leaves the whole row to the caller.
uint32_t Tev::EvaluateSixteens(const TevRows&, uint32_t, Color8*) const { return 0; }

#endif

}  // namespace kestrel::gx
