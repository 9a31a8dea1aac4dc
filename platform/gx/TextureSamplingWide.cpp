#include "platform/gx/TextureSamplingWide.h"

#include "platform/gx/HostSimd.h"
#include "platform/gx/TextureUnit.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kestrel::gx {

#if defined(__x86_64__) && defined(__GNUC__)

namespace {

// FixedFoursPowerOfTwo of TextureUnit.cpp for eight values: the floors of value x
// scale (exact in float for a power-of-two scale) and whether all eight lie inside
// the limits (NaN does not).
KESTREL_AVX2 inline bool FixedEightsPowerOfTwo(__m256 values, __m256 scale, __m256i& floors) {
  const __m256 product = _mm256_mul_ps(values, scale);
  const float limit = static_cast<float>(kCoordinateLimit);
  const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(product, _mm256_set1_ps(-limit), _CMP_GT_OQ),
                                      _mm256_cmp_ps(product, _mm256_set1_ps(limit), _CMP_LT_OQ));
  if (_mm256_movemask_ps(inside) != 0xFF) return false;
  const __m256i truncated = _mm256_cvttps_epi32(product);
  const __m256i above = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), product, _CMP_GT_OQ));
  floors = _mm256_add_epi32(truncated, above);
  return true;
}

// FixedFoursDouble of TextureUnit.cpp for eight values: each value widened to double
// and multiplied by `scale` (exact: a float times a side of at most 2^10 times 2^8),
// the floors of the products, and whether all eight lie inside the limits (NaN does
// not).
KESTREL_AVX2 inline bool FixedEightsDouble(const float* values, __m256d scale, __m256i& floors) {
  const __m256d lowest = _mm256_set1_pd(1.0 - kCoordinateLimit);
  const __m256d limit = _mm256_set1_pd(static_cast<double>(kCoordinateLimit));
  __m128i fours[2];
  for (int h = 0; h < 2; ++h) {
    const __m256d value = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(values + 4 * h)), scale);
    const __m256d inside =
        _mm256_and_pd(_mm256_cmp_pd(value, lowest, _CMP_GE_OQ), _mm256_cmp_pd(value, limit, _CMP_LT_OQ));
    if (_mm256_movemask_pd(inside) != 0xF) return false;
    // Truncation inside the limits, stepped down one where it rounded up: the floor.
    const __m128i truncated = _mm256_cvttpd_epi32(value);
    const __m256d above = _mm256_cmp_pd(_mm256_cvtepi32_pd(truncated), value, _CMP_GT_OQ);
    fours[h] = _mm_add_epi32(truncated, _mm256_cvtpd_epi32(_mm256_and_pd(above, _mm256_set1_pd(-1.0))));
  }
  floors = _mm256_set_m128i(fours[1], fours[0]);
  return true;
}

// Each lane of x within 0 to last: ClampLanes of TextureUnit.cpp.
KESTREL_AVX2 inline __m256i ClampEights(__m256i x, __m256i last) {
  return _mm256_min_epi32(_mm256_max_epi32(x, _mm256_setzero_si256()), last);
}

// Each point's weight over its four components' 16-bit lanes, for the lower or the
// higher two points of each half.
KESTREL_AVX2 inline __m256i SpreadWeights(__m256i fractions, bool high) {
  const __m256i words = _mm256_packs_epi32(fractions, fractions);
  const __m256i pairs = _mm256_unpacklo_epi16(words, words);
  return high ? _mm256_unpackhi_epi32(pairs, pairs) : _mm256_unpacklo_epi32(pairs, pairs);
}

// The lower or higher two points' texels of each half, a component a 16-bit lane.
KESTREL_AVX2 inline __m256i WidenTexels(__m256i texels, bool high) {
  const __m256i zero = _mm256_setzero_si256();
  return high ? _mm256_unpackhi_epi8(texels, zero) : _mm256_unpacklo_epi8(texels, zero);
}

// BilinearFourLanes of TextureUnit.cpp on both 128-bit halves at once: AVX2's packs
// and unpacks work inside each half, so the low half weighs points 0 to 3 exactly as
// the four-point form does and the high half points 4 to 7. texels[c] holds corner c
// (top left, top right, bottom left, bottom right) of the eight points.
KESTREL_AVX2 inline void BilinearEightLanes(const __m256i texels[4], __m256i fx, __m256i fy, Color8* out) {
  const __m256i full = _mm256_set1_epi16(kFractionOne);
  const __m256i rounding = _mm256_set1_epi32(1 << (2 * kFractionBits - 1));
  __m256i results[2];
  for (int h = 0; h < 2; ++h) {
    const bool high = h == 1;
    const __m256i right = SpreadWeights(fx, high), down = SpreadWeights(fy, high);
    const __m256i left = _mm256_sub_epi16(full, right), up = _mm256_sub_epi16(full, down);
    const __m256i top =
        _mm256_add_epi16(_mm256_mullo_epi16(left, WidenTexels(texels[0], high)), _mm256_mullo_epi16(right, WidenTexels(texels[1], high)));
    const __m256i bottom =
        _mm256_add_epi16(_mm256_mullo_epi16(left, WidenTexels(texels[2], high)), _mm256_mullo_epi16(right, WidenTexels(texels[3], high)));
    const __m256i topLow = _mm256_mullo_epi16(top, up), topHigh = _mm256_mulhi_epu16(top, up);
    const __m256i bottomLow = _mm256_mullo_epi16(bottom, down), bottomHigh = _mm256_mulhi_epu16(bottom, down);
    const __m256i sum0 = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_unpacklo_epi16(topLow, topHigh), _mm256_unpacklo_epi16(bottomLow, bottomHigh)),
        rounding);
    const __m256i sum1 = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_unpackhi_epi16(topLow, topHigh), _mm256_unpackhi_epi16(bottomLow, bottomHigh)),
        rounding);
    results[h] =
        _mm256_packs_epi32(_mm256_srli_epi32(sum0, 2 * kFractionBits), _mm256_srli_epi32(sum1, 2 * kFractionBits));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(results[0], results[1]));
}

}  // namespace

KESTREL_AVX2 uint32_t SampleRepeatingEights(const RepeatingLevel& level, const float* s, const float* t,
                                            uint32_t count, Color8* out) {
  static_assert(sizeof(Texel) == 4 && sizeof(Color8) == 4);
  const auto* texels = reinterpret_cast<const int*>(level.texels);
  const __m256 scaleS = _mm256_set1_ps(static_cast<float>(level.width * kFractionOne));
  const __m256 scaleT = _mm256_set1_ps(static_cast<float>(level.height * kFractionOne));
  const __m128i widthShift = _mm_cvtsi32_si128(__builtin_ctz(level.width));
  const __m256i maskS = _mm256_set1_epi32(static_cast<int>(level.width - 1));
  const __m256i maskT = _mm256_set1_epi32(static_cast<int>(level.height - 1));
  const __m256i half = _mm256_set1_epi32(kFractionOne / 2), one = _mm256_set1_epi32(1);
  const __m256i fraction = _mm256_set1_epi32(kFractionOne - 1);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i u, v;
    if (!FixedEightsPowerOfTwo(_mm256_loadu_ps(s + i), scaleS, u) ||
        !FixedEightsPowerOfTwo(_mm256_loadu_ps(t + i), scaleT, v)) {
      break;
    }
    // Texel centres lie at half-texel positions: the texel left of and above each
    // point, its right and lower neighbours, wrapped by the sides' masks.
    u = _mm256_sub_epi32(u, half);
    v = _mm256_sub_epi32(v, half);
    const __m256i x0 = _mm256_srai_epi32(u, kFractionBits), y0 = _mm256_srai_epi32(v, kFractionBits);
    const __m256i left = _mm256_and_si256(x0, maskS), right = _mm256_and_si256(_mm256_add_epi32(x0, one), maskS);
    const __m256i top = _mm256_sll_epi32(_mm256_and_si256(y0, maskT), widthShift);
    const __m256i bottom = _mm256_sll_epi32(_mm256_and_si256(_mm256_add_epi32(y0, one), maskT), widthShift);
    const __m256i corners[4] = {_mm256_i32gather_epi32(texels, _mm256_add_epi32(top, left), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(top, right), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(bottom, left), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(bottom, right), 4)};
    BilinearEightLanes(corners, _mm256_and_si256(u, fraction), _mm256_and_si256(v, fraction), out + i);
  }
  return i;
}

KESTREL_AVX2 uint32_t SampleClampedEights(const ClampedLevel& level, const float* s, const float* t, uint32_t count,
                                          Color8* out) {
  static_assert(sizeof(Texel) == 4 && sizeof(Color8) == 4);
  const auto* texels = reinterpret_cast<const int*>(level.texels);
  const __m256d scaleS = _mm256_set1_pd(static_cast<double>(level.width * kFractionOne));
  const __m256d scaleT = _mm256_set1_pd(static_cast<double>(level.height * kFractionOne));
  const __m256i lastColumn = _mm256_set1_epi32(static_cast<int>(level.width - 1));
  const __m256i lastRow = _mm256_set1_epi32(static_cast<int>(level.height - 1));
  const __m256i rowTexels = _mm256_set1_epi32(static_cast<int>(level.width));
  const __m256i half = _mm256_set1_epi32(kFractionOne / 2), one = _mm256_set1_epi32(1);
  const __m256i fraction = _mm256_set1_epi32(kFractionOne - 1);
  uint32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i u, v;
    if (!FixedEightsDouble(s + i, scaleS, u) || !FixedEightsDouble(t + i, scaleT, v)) break;
    u = _mm256_sub_epi32(u, half);
    v = _mm256_sub_epi32(v, half);
    const __m256i x0 = _mm256_srai_epi32(u, kFractionBits), y0 = _mm256_srai_epi32(v, kFractionBits);
    const __m256i left = ClampEights(x0, lastColumn), right = ClampEights(_mm256_add_epi32(x0, one), lastColumn);
    // Texel indices stay below 2^20, so the low 32 bits of each product are all of it.
    const __m256i top = _mm256_mullo_epi32(ClampEights(y0, lastRow), rowTexels);
    const __m256i bottom = _mm256_mullo_epi32(ClampEights(_mm256_add_epi32(y0, one), lastRow), rowTexels);
    const __m256i corners[4] = {_mm256_i32gather_epi32(texels, _mm256_add_epi32(top, left), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(top, right), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(bottom, left), 4),
                                _mm256_i32gather_epi32(texels, _mm256_add_epi32(bottom, right), 4)};
    BilinearEightLanes(corners, _mm256_and_si256(u, fraction), _mm256_and_si256(v, fraction), out + i);
  }
  return i;
}

#else

uint32_t SampleRepeatingEights(const RepeatingLevel&, const float*, const float*, uint32_t, Color8*) { return 0; }
uint32_t SampleClampedEights(const ClampedLevel&, const float*, const float*, uint32_t, Color8*) { return 0; }

#endif

}  // namespace kestrel::gx
