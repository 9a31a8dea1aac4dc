#include "platform/gx/TextureUnit.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/arena/ByteSwap.h"
#include "platform/arena/ConsoleAddress.h"
#include "platform/arena/ConsoleArena.h"
#include "platform/gx/HostSimd.h"
#include "platform/gx/TextureSamplingWide.h"
#include "platform/os/OSReport.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {
namespace {

constexpr int32_t kLodLevelLimit = 1 << 20;         // 4096 levels: far past any chain

int32_t SaturatingFloor(double value, int32_t limit) {
  if (std::isnan(value)) return 0;
  // floor(value) >= limit exactly when value >= limit, and floor(value) <= -limit
  // exactly when value < 1 - limit (limit is a whole number).
  if (value >= limit) return limit;
  if (value < 1.0 - limit) return -limit;
  // |value| < limit <= 2^30: truncation towards zero is exact and defined; negative
  // values with a fraction step down one to the floor.
  const auto truncated = static_cast<int32_t>(value);
  return static_cast<double>(truncated) > value ? truncated - 1 : truncated;
}

// Refusals are reported once per texture and reason; a texture loaded every frame
// would otherwise fill the log. Guarded by g_reportLock.
constexpr size_t kRememberedRefusals = 64;
std::mutex g_reportLock;
uint64_t g_reportedRefusals[kRememberedRefusals];
size_t g_reportedCount = 0;
bool g_reportedOverflow = false;

// `subject` names the part refused ("" for the texture itself, "palette: " for its
// palette).
void ReportRefusal(const TextureObject& object, uint32_t reasonCode, const char* reason,
                   const char* subject = "") {
  const uint64_t key = (uint64_t{reasonCode} << 32) | object.imageAddress;
  std::lock_guard<std::mutex> lock(g_reportLock);
  for (size_t i = 0; i < g_reportedCount; ++i)
    if (g_reportedRefusals[i] == key) return;
  if (g_reportedCount == kRememberedRefusals) {
    if (!g_reportedOverflow)
      OSReport("GX: further refused textures are not reported\n");
    g_reportedOverflow = true;
    return;
  }
  g_reportedRefusals[g_reportedCount++] = key;
  OSReport("GX: texture at 0x%08X (format %u, %ux%u) refused: %s%s\n", object.imageAddress,
           static_cast<unsigned>(object.format), static_cast<unsigned>(object.width),
           static_cast<unsigned>(object.height), subject, reason);
}

enum RefusalReason : uint32_t {
  kBadFormat = 1,
  kBadSize,
  kBadMode,
  kBadPalette,
  kImageMemory,
  kPaletteMemory,
};

// Whether [address, address + bytes) can be read; on failure `why` says what is wrong.
bool IsReadableRegion(uint32_t address, uint32_t bytes, const char*& why) {
  why = ConsoleRegionProblem(address, bytes);
  return why == nullptr;
}

bool IsWrapMode(WrapMode mode) { return static_cast<uint8_t>(mode) <= 2; }
bool IsFilter(TextureFilter filter) { return static_cast<uint8_t>(filter) <= 5; }
bool IsMipFilter(TextureFilter filter) { return static_cast<uint8_t>(filter) >= 2; }
// Linear inside a level: Linear, LinearMipNear, LinearMipLinear.
bool IsLinearInLevel(TextureFilter filter) {
  return filter == TextureFilter::Linear || filter == TextureFilter::LinearMipNear ||
         filter == TextureFilter::LinearMipLinear;
}
bool IsLinearBetweenLevels(TextureFilter filter) {
  return filter == TextureFilter::NearMipLinear || filter == TextureFilter::LinearMipLinear;
}

int32_t Clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

uint8_t Mix(uint32_t a, uint32_t b, uint32_t weightOfB) {
  return static_cast<uint8_t>((a * (kFractionOne - weightOfB) + b * weightOfB + kFractionOne / 2) >>
                              kFractionBits);
}

}  // namespace

int32_t LodToFixed(float lod) {
  return SaturatingFloor(static_cast<double>(lod) * kFractionOne + 0.5, kLodLevelLimit);
}

int32_t CoordinateToFixed(float coordinate, uint32_t side) {
  // Exact: a float times a side of at most 2^10 times 2^8 fits a double's mantissa.
  return SaturatingFloor(static_cast<double>(coordinate) * side * kFractionOne, kCoordinateLimit);
}

namespace {

// CoordinatesToFixed, inline for the sampler.
inline void FixedCoordinates(float s, float t, uint32_t width, uint32_t height, int32_t out[2]) {
#if defined(__SSE2__)
  // Sides are at most kMaxTextureSide, so side x kFractionOne is exact in int32, and
  // the coordinate times it is exact in double: CoordinateToFixed's product. Inside
  // the limits on both axes (NaN is not) the floor is truncation, stepped down one
  // where that rounded up.
  const __m128d value =
      _mm_mul_pd(_mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(s), _mm_set_ss(t))),
                 _mm_cvtepi32_pd(_mm_set_epi32(0, 0, static_cast<int>(height * kFractionOne),
                                               static_cast<int>(width * kFractionOne))));
  const __m128d inside = _mm_and_pd(_mm_cmpge_pd(value, _mm_set1_pd(1.0 - kCoordinateLimit)),
                                    _mm_cmplt_pd(value, _mm_set1_pd(static_cast<double>(kCoordinateLimit))));
  if (_mm_movemask_pd(inside) == 3) {
    const __m128i truncated = _mm_cvttpd_epi32(value);
    const __m128d above = _mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), value);
    const __m128i floors =
        _mm_add_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), floors);
    return;
  }
#endif
  out[0] = CoordinateToFixed(s, width);
  out[1] = CoordinateToFixed(t, height);
}

}  // namespace

void CoordinatesToFixed(float s, float t, uint32_t width, uint32_t height, int32_t out[2]) {
  FixedCoordinates(s, t, width, height, out);
}

int32_t WrapTexelIndex(WrapMode mode, int32_t index, int32_t side) {
  switch (mode) {
    case WrapMode::Clamp:
      return Clamp(index, 0, side - 1);
    case WrapMode::Repeat: {
      const int32_t m = index % side;
      return m < 0 ? m + side : m;
    }
    case WrapMode::Mirror: {
      int32_t m = index % (2 * side);
      if (m < 0) m += 2 * side;
      return m < side ? m : 2 * side - 1 - m;
    }
  }
  return 0;
}

void TextureMap::Clear() {
  m_texels.clear();
  m_palette.clear();
  m_levelCount = 0;
  m_needsLod = false;
  m_linearAlways = false;
}

bool TextureMap::Load(const TextureObject& object) {
  Clear();
  if (!IsTextureFormat(static_cast<uint32_t>(object.format))) {
    ReportRefusal(object, kBadFormat, "unknown format");
    return false;
  }
  if (object.width == 0 || object.height == 0 || object.width > kMaxTextureSide ||
      object.height > kMaxTextureSide) {
    ReportRefusal(object, kBadSize, "size outside 1 to 1024");
    return false;
  }
  if (!IsWrapMode(object.wrapS) || !IsWrapMode(object.wrapT) || !IsFilter(object.minFilter) ||
      !IsFilter(object.magFilter) || IsMipFilter(object.magFilter)) {
    ReportRefusal(object, kBadMode, "unknown wrap mode or filter");
    return false;
  }

  // LOD range, clamped to the chain; maxLod wins when the two cross.
  const uint32_t chainLevels = FullChainLevels(object.width, object.height);
  const int32_t lastChainLod = static_cast<int32_t>(chainLevels - 1) * kFractionOne;
  int32_t maxLod = Clamp(LodToFixed(object.maxLod), 0, lastChainLod);
  int32_t minLod = Clamp(LodToFixed(object.minLod), 0, maxLod);
  uint32_t levelCount = 1;
  if (object.mipmap && IsMipFilter(object.minFilter))
    levelCount = static_cast<uint32_t>((maxLod + kFractionOne - 1) >> kFractionBits) + 1;
  else
    maxLod = minLod = 0;

  const char* why = nullptr;
  const uint32_t imageBytes = TextureChainBytes(object.format, object.width, object.height, levelCount);
  if (!IsReadableRegion(object.imageAddress, imageBytes, why)) {
    ReportRefusal(object, kImageMemory, why);
    return false;
  }
  if (IsPaletteFormat(object.format)) {
    if (!IsTlutFormat(static_cast<uint32_t>(object.paletteFormat)) || object.paletteEntries == 0 ||
        object.paletteEntries > kMaxPaletteEntries) {
      ReportRefusal(object, kBadPalette, "unknown palette format or entry count");
      return false;
    }
    if (!IsReadableRegion(object.paletteAddress, object.paletteEntries * 2u, why)) {
      ReportRefusal(object, kPaletteMemory, why, "palette: ");
      return false;
    }
    const auto* entries = ToHost<const uint8_t>(object.paletteAddress);
    m_palette.resize(object.paletteEntries);
    for (uint32_t i = 0; i < object.paletteEntries; ++i)
      m_palette[i] = DecodePaletteEntry(object.paletteFormat, LoadBE16(entries + 2 * i));
  }

  size_t texelCount = 0;
  for (uint32_t level = 0; level < levelCount; ++level) {
    Level& l = m_levels[level];
    l.width = LevelSide(object.width, level);
    l.height = LevelSide(object.height, level);
    l.firstTexel = texelCount;
    texelCount += size_t{l.width} * l.height;
    const auto repeatMask = [](WrapMode mode, uint32_t side) {
      return mode == WrapMode::Repeat && (side & (side - 1)) == 0 ? static_cast<int32_t>(side - 1) : -1;
    };
    l.repeatMaskS = repeatMask(object.wrapS, l.width);
    l.repeatMaskT = repeatMask(object.wrapT, l.height);
  }
  m_texels.resize(texelCount);
  const auto* image = ToHost<const uint8_t>(object.imageAddress);
  const DecodedPalette palette{m_palette.data(), static_cast<uint32_t>(m_palette.size())};
  for (uint32_t level = 0; level < levelCount; ++level) {
    const Level& l = m_levels[level];
    const uint32_t offset = TextureLevelOffset(object.format, object.width, object.height, level);
    DecodeTextureLevel(object.format, image + offset, l.width, l.height, palette,
                       m_texels.data() + l.firstTexel);
  }

  m_levelCount = levelCount;
  m_wrapS = object.wrapS;
  m_wrapT = object.wrapT;
  m_minFilter = object.minFilter;
  m_magFilter = object.magFilter;
  m_minLod = minLod;
  m_maxLod = maxLod;
  m_lodBias = LodToFixed(object.lodBias);
  // With one level the clamped level of detail is 0 whatever the filter, so the
  // level of detail only picks between the two filters inside the level.
  m_linearAlways = IsLinearInLevel(m_magFilter);
  m_needsLod = m_levelCount > 1 || IsLinearInLevel(m_minFilter) != m_linearAlways;
  return true;
}

Texel TextureMap::Fetch(uint32_t level, uint32_t x, uint32_t y) const {
  const Level& l = m_levels[level];
  return m_texels[l.firstTexel + size_t{y} * l.width + x];
}

namespace {

// WrapTexelIndex inline, and without a division for the power-of-two sides textures
// nearly always have: in two's complement, index mod 2^n is index & (2^n - 1) for
// negative indices too, which is what Repeat and Mirror take.
inline int32_t WrapFast(WrapMode mode, int32_t index, int32_t side) {
  if (mode == WrapMode::Clamp) return index < 0 ? 0 : index < side ? index : side - 1;
  if ((side & (side - 1)) == 0) {
    if (mode == WrapMode::Repeat) return index & (side - 1);
    if (mode == WrapMode::Mirror) {
      const int32_t m = index & (2 * side - 1);
      return m < side ? m : 2 * side - 1 - m;
    }
  }
  return WrapTexelIndex(mode, index, side);
}

}  // namespace

namespace {

#if defined(__SSE2__)
// The four texels around a point weighed by its fractions (fx, fy) across and down,
// rounded to nearest: the weighted sum of the scalar form, exactly, in two steps:
// across each row with 16-bit multiply-adds ((256 - fx) t0 + fx t1 is at most 65280),
// then down in float, where each product and the sum stay below 2^24 and so are
// exact integers.
inline Texel Bilinear(const Texel& t00, const Texel& t01, const Texel& t10, const Texel& t11, uint32_t fx,
                      uint32_t fy) {
  const auto lanes = [](const Texel& texel) {
    uint32_t bits;
    std::memcpy(&bits, &texel, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), _mm_setzero_si128());
  };
  const __m128i across = _mm_set1_epi32(static_cast<int>((fx << 16) | (kFractionOne - fx)));
  const __m128i top = _mm_madd_epi16(_mm_unpacklo_epi16(lanes(t00), lanes(t01)), across);
  const __m128i bottom = _mm_madd_epi16(_mm_unpacklo_epi16(lanes(t10), lanes(t11)), across);
  const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), _mm_set1_ps(static_cast<float>(kFractionOne - fy))),
                                _mm_mul_ps(_mm_cvtepi32_ps(bottom), _mm_set1_ps(static_cast<float>(fy))));
  const __m128i rounded =
      _mm_srli_epi32(_mm_add_epi32(_mm_cvttps_epi32(sum), _mm_set1_epi32(1 << (2 * kFractionBits - 1))),
                     2 * kFractionBits);
  const __m128i halves = _mm_packs_epi32(rounded, rounded);
  const __m128i bytes = _mm_packus_epi16(halves, halves);
  const auto packed = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  return Texel{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
               static_cast<uint8_t>(packed >> 24)};
}

// Bilinear for four points at once: corners[0..3][k] are point k's texels (top left,
// top right, bottom left, bottom right), fx and fy its fractions as 32-bit lanes.
// The same sums as Bilinear, exactly, in 16-bit lanes (two points a register, four
// components each): across each row (256 - fx) t0 + fx t1 is at most 65280, an
// unsigned 16-bit value; down, each product of such a value with a weight of at
// most 256 is put together from its low and high 16 bits into 32 bits.
inline void BilinearFourLanes(const __m128i texels[4], __m128i fx, __m128i fy, Color8* out) {
  const auto spread = [](__m128i fractions, bool high) {  // each point's weight over its 4 lanes
    const __m128i words = _mm_packs_epi32(fractions, fractions);
    const __m128i pairs = _mm_unpacklo_epi16(words, words);
    return high ? _mm_unpackhi_epi32(pairs, pairs) : _mm_unpacklo_epi32(pairs, pairs);
  };
  const __m128i full = _mm_set1_epi16(kFractionOne), zero = _mm_setzero_si128();
  __m128i results[2];
  for (int h = 0; h < 2; ++h) {
    const bool high = h == 1;
    const auto widen = [&](__m128i t) { return high ? _mm_unpackhi_epi8(t, zero) : _mm_unpacklo_epi8(t, zero); };
    const __m128i right = spread(fx, high), down = spread(fy, high);
    const __m128i left = _mm_sub_epi16(full, right), up = _mm_sub_epi16(full, down);
    const __m128i top = _mm_add_epi16(_mm_mullo_epi16(left, widen(texels[0])), _mm_mullo_epi16(right, widen(texels[1])));
    const __m128i bottom =
        _mm_add_epi16(_mm_mullo_epi16(left, widen(texels[2])), _mm_mullo_epi16(right, widen(texels[3])));
    const __m128i topLow = _mm_mullo_epi16(top, up), topHigh = _mm_mulhi_epu16(top, up);
    const __m128i bottomLow = _mm_mullo_epi16(bottom, down), bottomHigh = _mm_mulhi_epu16(bottom, down);
    const __m128i rounding = _mm_set1_epi32(1 << (2 * kFractionBits - 1));
    const __m128i sum0 = _mm_add_epi32(_mm_add_epi32(_mm_unpacklo_epi16(topLow, topHigh),
                                                     _mm_unpacklo_epi16(bottomLow, bottomHigh)), rounding);
    const __m128i sum1 = _mm_add_epi32(_mm_add_epi32(_mm_unpackhi_epi16(topLow, topHigh),
                                                     _mm_unpackhi_epi16(bottomLow, bottomHigh)), rounding);
    results[h] = _mm_packs_epi32(_mm_srli_epi32(sum0, 2 * kFractionBits), _mm_srli_epi32(sum1, 2 * kFractionBits));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(results[0], results[1]));
}

inline void BilinearFour(const Texel corners[4][4], __m128i fx, __m128i fy, Color8* out) {
  __m128i texels[4];
  for (int c = 0; c < 4; ++c) texels[c] = _mm_load_si128(reinterpret_cast<const __m128i*>(corners[c]));
  BilinearFourLanes(texels, fx, fy, out);
}

// Two texels that lie side by side in memory at `first`, then two more at `second`,
// as four 32-bit lanes.
inline __m128i LoadTexelPairs(const Texel* first, const Texel* second) {
  const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)));
  return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(second)));
}

// Lanes 0 and 2 of `a` then of `b` (each pair's first texel), or lanes 1 and 3.
inline __m128i PairFirsts(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i PairSeconds(__m128i a, __m128i b) {
  return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}

// The floors of four products value x scale, FixedCoordinates' fixed-point positions,
// and whether all four lie inside the limits (NaN does not), for a scale that is a
// power of two (a power-of-two side times kFractionOne): a float times a power of two
// is exact in float, so the products, the limits and the floors are those of the
// double form, four at a time in single precision. A float at or above 1 - 2^30 is
// one above -2^30, and the truncation of a float inside the limits is an integer a
// float holds exactly, so truncation stepped down where it rounded up is the floor.
inline bool FixedFoursPowerOfTwo(__m128 values, __m128 scale, __m128i& floors) {
  const __m128 product = _mm_mul_ps(values, scale);
  const float limit = static_cast<float>(kCoordinateLimit);
  const __m128 inside =
      _mm_and_ps(_mm_cmpgt_ps(product, _mm_set1_ps(-limit)), _mm_cmplt_ps(product, _mm_set1_ps(limit)));
  if (_mm_movemask_ps(inside) != 15) return false;
  const __m128i truncated = _mm_cvttps_epi32(product);
  const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(truncated), product));
  floors = _mm_add_epi32(truncated, above);
  return true;
}

// FixedCoordinates' positions for four coordinates times any side's scale, two at a
// time in double as FixedCoordinates works them out, and whether all four lie inside
// the limits (NaN does not).
inline bool FixedFoursDouble(const float* values, __m128d scale, __m128i& floors) {
  const __m128 four = _mm_loadu_ps(values);
  const __m128d products[2] = {_mm_mul_pd(_mm_cvtps_pd(four), scale),
                               _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(four, four)), scale)};
  __m128i pairs[2];
  for (int h = 0; h < 2; ++h) {
    const __m128d value = products[h];
    const __m128d inside = _mm_and_pd(_mm_cmpge_pd(value, _mm_set1_pd(1.0 - kCoordinateLimit)),
                                      _mm_cmplt_pd(value, _mm_set1_pd(static_cast<double>(kCoordinateLimit))));
    if (_mm_movemask_pd(inside) != 3) return false;
    const __m128i truncated = _mm_cvttpd_epi32(value);
    const __m128d above = _mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), value);
    pairs[h] = _mm_add_epi32(truncated, _mm_shuffle_epi32(_mm_castpd_si128(above), _MM_SHUFFLE(2, 0, 2, 0)));
  }
  floors = _mm_unpacklo_epi64(pairs[0], pairs[1]);
  return true;
}

// Each lane of x within 0 to last (last 0 or more): WrapTexelIndex's Clamp.
inline __m128i ClampLanes(__m128i x, __m128i last) {
  const __m128i atLeastZero = _mm_andnot_si128(_mm_srai_epi32(x, 31), x);
  const __m128i over = _mm_cmpgt_epi32(atLeastZero, last);
  return _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, atLeastZero));
}

// Lanes a x b for a and b from 0 to 2^16 - 1 (texel indices and sides), whose
// products fit 32 bits: SSE2 multiplies only the even lanes at once.
inline __m128i TimesLanes(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}
#endif

}  // namespace

Texel TextureMap::SampleLevel(uint32_t level, float s, float t, bool linear) const {
  const Level& l = m_levels[level];
  const auto width = static_cast<int32_t>(l.width);
  const auto height = static_cast<int32_t>(l.height);
  int32_t uv[2];
  FixedCoordinates(s, t, l.width, l.height, uv);
  int32_t u = uv[0];
  int32_t v = uv[1];
  const Texel* texels = m_texels.data() + l.firstTexel;
  if (!linear) {
    return texels[size_t(WrapFast(m_wrapT, v >> kFractionBits, height)) * l.width +
                  size_t(WrapFast(m_wrapS, u >> kFractionBits, width))];
  }
  // Texel centres lie at half-texel positions: step back half a texel, then weigh
  // the four texels around the point by the fraction left over.
  u -= kFractionOne / 2;
  v -= kFractionOne / 2;
  const int32_t x0 = u >> kFractionBits;
  const int32_t y0 = v >> kFractionBits;
  const uint32_t fx = static_cast<uint32_t>(u) & (kFractionOne - 1);
  const uint32_t fy = static_cast<uint32_t>(v) & (kFractionOne - 1);
  int32_t xs[2];
  size_t rows[2];
  if (l.repeatMaskS >= 0 && l.repeatMaskT >= 0) {
    xs[0] = x0 & l.repeatMaskS, xs[1] = (x0 + 1) & l.repeatMaskS;
    rows[0] = size_t(y0 & l.repeatMaskT) * l.width, rows[1] = size_t((y0 + 1) & l.repeatMaskT) * l.width;
  } else {
    xs[0] = WrapFast(m_wrapS, x0, width), xs[1] = WrapFast(m_wrapS, x0 + 1, width);
    rows[0] = size_t(WrapFast(m_wrapT, y0, height)) * l.width;
    rows[1] = size_t(WrapFast(m_wrapT, y0 + 1, height)) * l.width;
  }
#if defined(__SSE2__)
  return Bilinear(texels[rows[0] + size_t(xs[0])], texels[rows[0] + size_t(xs[1])], texels[rows[1] + size_t(xs[0])],
                  texels[rows[1] + size_t(xs[1])], fx, fy);
#else
  const uint32_t weights[4] = {(kFractionOne - fx) * (kFractionOne - fy), fx * (kFractionOne - fy),
                               (kFractionOne - fx) * fy, fx * fy};
  uint32_t sum[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const Texel texel = texels[rows[i >> 1] + size_t(xs[i & 1])];
    sum[0] += texel.r * weights[i];
    sum[1] += texel.g * weights[i];
    sum[2] += texel.b * weights[i];
    sum[3] += texel.a * weights[i];
  }
  // The weights add up to 2^16.
  constexpr uint32_t kHalf = 1u << (2 * kFractionBits - 1);
  constexpr int kShift = 2 * kFractionBits;
  return Texel{static_cast<uint8_t>((sum[0] + kHalf) >> kShift),
               static_cast<uint8_t>((sum[1] + kHalf) >> kShift),
               static_cast<uint8_t>((sum[2] + kHalf) >> kShift),
               static_cast<uint8_t>((sum[3] + kHalf) >> kShift)};
#endif
}

Texel TextureMap::SampleAnyLevel(float s, float t, float lod) const {
  if (m_levelCount == 0) return kRefusedTexel;
  if (!m_needsLod) return SampleLevel(0, s, t, m_linearAlways);
  const int32_t biased = Clamp(LodToFixed(lod) + m_lodBias, -kLodLevelLimit, kLodLevelLimit);
  // The sign of the biased level of detail picks the filter inside a level; the
  // clamped one picks the level (always 0 without a mip filter, see Load).
  const bool magnifying = biased <= 0;
  const bool linear = IsLinearInLevel(magnifying ? m_magFilter : m_minFilter);
  const int32_t clamped = Clamp(biased, m_minLod, m_maxLod);
  if (!IsLinearBetweenLevels(m_minFilter)) {
    const auto level = static_cast<uint32_t>((clamped + kFractionOne / 2) >> kFractionBits);
    return SampleLevel(level < m_levelCount ? level : m_levelCount - 1, s, t, linear);
  }
  const auto level = static_cast<uint32_t>(clamped >> kFractionBits);
  const auto fraction = static_cast<uint32_t>(clamped) & (kFractionOne - 1);
  const Texel near = SampleLevel(level, s, t, linear);
  if (fraction == 0 || level + 1 >= m_levelCount) return near;
  const Texel far = SampleLevel(level + 1, s, t, linear);
  return Texel{Mix(near.r, far.r, fraction), Mix(near.g, far.g, fraction),
               Mix(near.b, far.b, fraction), Mix(near.a, far.a, fraction)};
}

void TextureMap::SampleRow(const float* s, const float* t, const float* lod, uint32_t count, Color8* out) const {
  const auto color = [](const Texel& texel) { return Color8{texel.r, texel.g, texel.b, texel.a}; };
  if (!m_needsLod && m_levelCount != 0) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // One filtered level repeating over power-of-two sides: SampleLevel's steps for
    // four points at a time up to the texel addresses.
    const Level& l = m_levels[0];
    if (m_linearAlways && l.repeatMaskS >= 0 && l.repeatMaskT >= 0) {
      const Texel* texels = m_texels.data() + l.firstTexel;
      // Repeating sides are powers of two.
      const __m128 scaleS = _mm_set1_ps(static_cast<float>(l.width * kFractionOne));
      const __m128 scaleT = _mm_set1_ps(static_cast<float>(l.height * kFractionOne));
      const __m128i widthShift = _mm_cvtsi32_si128(__builtin_ctz(l.width));
      const __m128i maskS = _mm_set1_epi32(l.repeatMaskS), maskT = _mm_set1_epi32(l.repeatMaskT);
      const __m128i half = _mm_set1_epi32(kFractionOne / 2), one = _mm_set1_epi32(1);
      const __m128i fraction = _mm_set1_epi32(kFractionOne - 1);
      static_assert(sizeof(Texel) == 4 && sizeof(Color8) == 4);
      // Eight at a time where the host can; the rest four at a time.
      if (HostHasAvx2()) i = SampleRepeatingEights(RepeatingLevel{texels, l.width, l.height}, s, t, count, out);
      for (; i + 4 <= count; i += 4) {
        __m128i u, v;
        if (!FixedFoursPowerOfTwo(_mm_loadu_ps(s + i), scaleS, u) ||
            !FixedFoursPowerOfTwo(_mm_loadu_ps(t + i), scaleT, v)) {
          for (uint32_t k = i; k < i + 4; ++k) out[k] = color(SampleLevel(0, s[k], t[k], true));
          continue;
        }
        u = _mm_sub_epi32(u, half);
        v = _mm_sub_epi32(v, half);
        const __m128i x0 = _mm_srai_epi32(u, kFractionBits), y0 = _mm_srai_epi32(v, kFractionBits);
        alignas(16) int32_t column0[4], column1[4], row0[4], row1[4];
        const __m128i left = _mm_and_si128(x0, maskS);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(left, maskS)) == 0) {
          // No point's left texel is the last of its row, so each right texel follows
          // its left one in memory: a row's two texels are one 8-byte load.
          _mm_store_si128(reinterpret_cast<__m128i*>(column0), left);
          _mm_store_si128(reinterpret_cast<__m128i*>(row0), _mm_sll_epi32(_mm_and_si128(y0, maskT), widthShift));
          _mm_store_si128(reinterpret_cast<__m128i*>(row1),
                          _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(y0, one), maskT), widthShift));
          const auto pairs = [&](const int32_t* row, uint32_t k) {
            return LoadTexelPairs(texels + row[k] + column0[k], texels + row[k + 1] + column0[k + 1]);
          };
          const __m128i top01 = pairs(row0, 0), top23 = pairs(row0, 2);
          const __m128i bottom01 = pairs(row1, 0), bottom23 = pairs(row1, 2);
          const __m128i corners[4] = {PairFirsts(top01, top23), PairSeconds(top01, top23),
                                      PairFirsts(bottom01, bottom23), PairSeconds(bottom01, bottom23)};
          BilinearFourLanes(corners, _mm_and_si128(u, fraction), _mm_and_si128(v, fraction), out + i);
          continue;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(column0), left);
        _mm_store_si128(reinterpret_cast<__m128i*>(column1), _mm_and_si128(_mm_add_epi32(x0, one), maskS));
        _mm_store_si128(reinterpret_cast<__m128i*>(row0), _mm_sll_epi32(_mm_and_si128(y0, maskT), widthShift));
        _mm_store_si128(reinterpret_cast<__m128i*>(row1),
                        _mm_sll_epi32(_mm_and_si128(_mm_add_epi32(y0, one), maskT), widthShift));
        // The four texels around each point, as four pixels a register.
        alignas(16) Texel corners[4][4];
        for (uint32_t k = 0; k < 4; ++k) {
          corners[0][k] = texels[row0[k] + column0[k]];
          corners[1][k] = texels[row0[k] + column1[k]];
          corners[2][k] = texels[row1[k] + column0[k]];
          corners[3][k] = texels[row1[k] + column1[k]];
        }
        BilinearFour(corners, _mm_and_si128(u, fraction), _mm_and_si128(v, fraction), out + i);
      }
    } else if (m_linearAlways) {
      // Any other wrap or side (a screen copied into a texture is clamped, and seldom a
      // power of two wide): the positions four at a time, each texel index wrapped as
      // SampleLevel wraps it, and the four points filtered together.
      const Texel* texels = m_texels.data() + l.firstTexel;
      const auto width = static_cast<int32_t>(l.width), height = static_cast<int32_t>(l.height);
      const __m128d scaleS = _mm_set1_pd(static_cast<double>(l.width * kFractionOne));
      const __m128d scaleT = _mm_set1_pd(static_cast<double>(l.height * kFractionOne));
      const __m128i half = _mm_set1_epi32(kFractionOne / 2), fraction = _mm_set1_epi32(kFractionOne - 1);
      const bool clampBoth = m_wrapS == WrapMode::Clamp && m_wrapT == WrapMode::Clamp;
      const __m128i lastColumn = _mm_set1_epi32(width - 1), lastRow = _mm_set1_epi32(height - 1);
      const __m128i rowTexels = _mm_set1_epi32(width), one = _mm_set1_epi32(1);
      if (clampBoth && HostHasAvx2()) i = SampleClampedEights(ClampedLevel{texels, l.width, l.height}, s, t, count, out);
      for (; i + 4 <= count; i += 4) {
        __m128i u, v;
        if (!FixedFoursDouble(s + i, scaleS, u) || !FixedFoursDouble(t + i, scaleT, v)) {
          for (uint32_t k = i; k < i + 4; ++k) out[k] = color(SampleLevel(0, s[k], t[k], true));
          continue;
        }
        u = _mm_sub_epi32(u, half);
        v = _mm_sub_epi32(v, half);
        alignas(16) Texel corners[4][4];
        if (clampBoth) {
          // Clamp on both axes, four lanes at a time: each index within 0 to side - 1,
          // then each corner's texel index as row x width + column.
          const __m128i x0 = _mm_srai_epi32(u, kFractionBits), y0 = _mm_srai_epi32(v, kFractionBits);
          const __m128i left = ClampLanes(x0, lastColumn), right = ClampLanes(_mm_add_epi32(x0, one), lastColumn);
          const __m128i top = TimesLanes(ClampLanes(y0, lastRow), rowTexels);
          const __m128i bottom = TimesLanes(ClampLanes(_mm_add_epi32(y0, one), lastRow), rowTexels);
          alignas(16) int32_t at[4][4];
          _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(top, left));
          _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(top, right));
          _mm_store_si128(reinterpret_cast<__m128i*>(at[2]), _mm_add_epi32(bottom, left));
          _mm_store_si128(reinterpret_cast<__m128i*>(at[3]), _mm_add_epi32(bottom, right));
          for (uint32_t c = 0; c < 4; ++c) {
            for (uint32_t k = 0; k < 4; ++k) corners[c][k] = texels[at[c][k]];
          }
          BilinearFour(corners, _mm_and_si128(u, fraction), _mm_and_si128(v, fraction), out + i);
          continue;
        }
        alignas(16) int32_t x0[4], y0[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(x0), _mm_srai_epi32(u, kFractionBits));
        _mm_store_si128(reinterpret_cast<__m128i*>(y0), _mm_srai_epi32(v, kFractionBits));
        for (uint32_t k = 0; k < 4; ++k) {
          const auto left = static_cast<size_t>(WrapFast(m_wrapS, x0[k], width));
          const auto right = static_cast<size_t>(WrapFast(m_wrapS, x0[k] + 1, width));
          const size_t top = size_t(WrapFast(m_wrapT, y0[k], height)) * l.width;
          const size_t bottom = size_t(WrapFast(m_wrapT, y0[k] + 1, height)) * l.width;
          corners[0][k] = texels[top + left];
          corners[1][k] = texels[top + right];
          corners[2][k] = texels[bottom + left];
          corners[3][k] = texels[bottom + right];
        }
        BilinearFour(corners, _mm_and_si128(u, fraction), _mm_and_si128(v, fraction), out + i);
      }
    }
#endif
    for (; i < count; ++i) out[i] = color(SampleLevel(0, s[i], t[i], m_linearAlways));
    return;
  }
  for (uint32_t i = 0; i < count; ++i) out[i] = color(SampleAnyLevel(s[i], t[i], lod[i]));
}

void ForgetReportedTextureRefusals() {
  std::lock_guard<std::mutex> lock(g_reportLock);
  g_reportedCount = 0;
  g_reportedOverflow = false;
}

}  // namespace kestrel::gx
