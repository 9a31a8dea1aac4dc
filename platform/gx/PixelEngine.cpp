#include "platform/gx/PixelEngine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrel::gx {
namespace {

bool IsCompareFunction(CompareFunction f) { return static_cast<uint32_t>(f) <= 7; }

uint8_t Component(const Color8& color, int index) {
  switch (index) {
    case 0: return color.r;
    case 1: return color.g;
    case 2: return color.b;
    default: return color.a;
  }
}

void SetComponent(Color8& color, int index, uint8_t value) {
  switch (index) {
    case 0: color.r = value; break;
    case 1: color.g = value; break;
    case 2: color.b = value; break;
    default: color.a = value; break;
  }
}

// A factor on the 0 to 255 scale for component `index`. `other` is the colour that
// factors 2 and 3 read: the destination for the source factor and the other way round.
uint32_t FactorValue(BlendFactor factor, const Color8& source, const Color8& destination, const Color8& other,
                     int index) {
  switch (factor) {
    case BlendFactor::ZERO: return 0;
    case BlendFactor::ONE: return 255;
    case BlendFactor::SRCCLR: return Component(other, index);
    case BlendFactor::INVSRCCLR: return 255u - Component(other, index);
    case BlendFactor::SRCALPHA: return source.a;
    case BlendFactor::INVSRCALPHA: return 255u - source.a;
    case BlendFactor::DSTALPHA: return destination.a;
    case BlendFactor::INVDSTALPHA: return 255u - destination.a;
  }
  return 0;
}

uint8_t LogicValue(LogicOp op, uint8_t s, uint8_t d) {
  uint32_t v = 0;
  switch (op) {
    case LogicOp::CLEAR: v = 0; break;
    case LogicOp::AND: v = s & d; break;
    case LogicOp::REVAND: v = s & ~d; break;
    case LogicOp::COPY: v = s; break;
    case LogicOp::INVAND: v = ~s & d; break;
    case LogicOp::NOOP: v = d; break;
    case LogicOp::XOR: v = s ^ d; break;
    case LogicOp::OR: v = s | d; break;
    case LogicOp::NOR: v = ~(s | d); break;
    case LogicOp::EQUIV: v = ~(s ^ d); break;
    case LogicOp::INV: v = ~d; break;
    case LogicOp::REVOR: v = s | ~d; break;
    case LogicOp::INVCOPY: v = ~s; break;
    case LogicOp::INVOR: v = ~s | d; break;
    case LogicOp::NAND: v = ~(s & d); break;
    case LogicOp::SET: v = 0xFF; break;
  }
  return static_cast<uint8_t>(v);
}

bool IsOrthographic(FogType type) { return (static_cast<uint32_t>(type) & 8) != 0; }

}  // namespace

bool IsFogType(uint32_t value) {
  const uint32_t perspective = value & 7;
  return value == 0 || (value < 16 && perspective != 0 && perspective != 1 && perspective != 3);
}

double Exp2Negative(double x) {
  if (!(x > 0.0)) return 1.0;
  if (x > 64.0) x = 64.0;
  const int whole = static_cast<int>(x);
  const double fraction = x - whole;  // [0, 1)
  // e^(-fraction ln 2) by its series: |y| < 0.7, so 24 terms leave no error a double
  // can hold.
  constexpr double kLn2 = 0.69314718055994530942;
  const double y = -fraction * kLn2;
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 24; ++n) {
    term = term * y / n;
    sum += term;
  }
  return std::ldexp(sum, -whole);
}

FogRangeTable MakeFogRangeTable(uint32_t width, float projectionXScale) {
  FogRangeTable table;
  const double focal = width / 2.0 * projectionXScale;  // pixels per unit of x / z
  if (width == 0 || !(projectionXScale > 0.0f) || !std::isfinite(projectionXScale)) return table;
  for (uint32_t k = 0; k < kFogRangeEntries; ++k) {
    const double ratio = kFogRangeSpacing * (k + 1) / focal;
    const double factor = std::floor(std::sqrt(1.0 + ratio * ratio) * 256.0 + 0.5);
    table.factor[k] = static_cast<uint16_t>(std::min(factor, 65535.0));
  }
  return table;
}

PixelEngine::PixelEngine(EmbeddedFrameBuffer& target) : m_target(target) { MakeFactorLanes(); }

void PixelEngine::MakeFactorLanes() {
  for (int lane = 0; lane < 8; ++lane) {
    const auto value = static_cast<uint32_t>(lane < 4 ? m_sourceFactor : m_destinationFactor);
    // ZERO 0, ONE 1, the other colour 2-3, the source alpha 4-5, the destination alpha
    // 6-7; the odd ones past ONE are 255 less the value.
    const bool inverse = value >= 2 && (value & 1) != 0;
    m_factorLanes[0][lane] = static_cast<int16_t>(value == 1 || inverse ? 255 : 0);
    m_factorLanes[1][lane] = static_cast<int16_t>(inverse ? -1 : 0);
    m_factorLanes[2][lane] = static_cast<int16_t>(value == 2 || value == 3 ? -1 : 0);
    m_factorLanes[3][lane] = static_cast<int16_t>(value == 4 || value == 5 ? -1 : 0);
    m_factorLanes[4][lane] = static_cast<int16_t>(value == 6 || value == 7 ? -1 : 0);
  }
}

bool PixelEngine::SetAlphaCompare(CompareFunction comp0, uint8_t ref0, AlphaOp op, CompareFunction comp1,
                                  uint8_t ref1) {
  if (!IsCompareFunction(comp0) || !IsCompareFunction(comp1) || static_cast<uint32_t>(op) > 3) return false;
  if (comp0 == m_alphaComp0 && ref0 == m_alphaRef0 && op == m_alphaOp && comp1 == m_alphaComp1 &&
      ref1 == m_alphaRef1) {
    return true;
  }
  m_alphaComp0 = comp0;
  m_alphaRef0 = ref0;
  m_alphaOp = op;
  m_alphaComp1 = comp1;
  m_alphaRef1 = ref1;
  for (uint32_t alpha = 0; alpha < 256; ++alpha) m_alphaPasses[alpha] = AlphaTestPasses(static_cast<uint8_t>(alpha));
  m_everyAlphaPasses = std::all_of(m_alphaPasses.begin(), m_alphaPasses.end(), [](bool passes) { return passes; });
  return true;
}

bool PixelEngine::SetDepthMode(bool compare, CompareFunction function, bool update) {
  if (!IsCompareFunction(function)) return false;
  m_depthCompare = compare;
  m_depthFunction = function;
  m_depthUpdate = update;
  return true;
}

bool PixelEngine::SetBlendMode(BlendMode mode, BlendFactor source, BlendFactor destination, LogicOp logic) {
  if (static_cast<uint32_t>(mode) > 3 || static_cast<uint32_t>(source) > 7 ||
      static_cast<uint32_t>(destination) > 7 || static_cast<uint32_t>(logic) > 15)
    return false;
  m_blendMode = mode;
  m_sourceFactor = source;
  m_destinationFactor = destination;
  m_logicOp = logic;
  MakeFactorLanes();
  return true;
}

bool PixelEngine::SetFog(FogType type, float startZ, float endZ, float nearZ, float farZ, Color8 color) {
  if (!IsFogType(static_cast<uint32_t>(type))) return false;
  m_fogType = type;
  m_fogStart = startZ;
  m_fogEnd = endZ;
  m_fogNear = nearZ;
  m_fogFar = farZ;
  m_fogColor = color;
  return true;
}

void PixelEngine::SetFogRangeAdjust(bool enable, uint32_t centre, const FogRangeTable& table) {
  m_fogRangeAdjust = enable;
  m_fogRangeCentre = centre;
  m_fogRangeTable = table;
}

bool PixelEngine::AlphaTestPasses(uint8_t alpha) const {
  const bool first = CompareValues(m_alphaComp0, alpha, m_alphaRef0);
  const bool second = CompareValues(m_alphaComp1, alpha, m_alphaRef1);
  switch (m_alphaOp) {
    case AlphaOp::AND: return first && second;
    case AlphaOp::OR: return first || second;
    case AlphaOp::XOR: return first != second;
    case AlphaOp::XNOR: return first == second;
  }
  return false;
}

double PixelEngine::FogDistance(uint32_t x, uint32_t depth) const {
  const double z = std::min(depth, kMaxDepth) / static_cast<double>(kMaxDepth);
  const double nearZ = m_fogNear;
  const double farZ = m_fogFar;
  double distance;
  if (IsOrthographic(m_fogType)) {
    distance = nearZ + z * (farZ - nearZ);
  } else {
    // Depth z = far (d - near) / (d (far - near)) for a view distance d, so
    // d = near far / (far - z (far - near)). A denominator at or below 0 lies past
    // every fog end.
    const double denominator = farZ - z * (farZ - nearZ);
    distance = denominator > 0.0 ? nearZ * farZ / denominator : HUGE_VAL;
  }
  if (m_fogRangeAdjust) {
    const uint32_t offset = x > m_fogRangeCentre ? x - m_fogRangeCentre : m_fogRangeCentre - x;
    const uint32_t band = offset / kFogRangeSpacing;
    uint32_t factor;  // 1/8192 units: 1/256 from the table, 1/32 from the position in the band
    if (band >= kFogRangeEntries) {
      factor = m_fogRangeTable.factor[kFogRangeEntries - 1] * kFogRangeSpacing;
    } else {
      const uint32_t lower = band == 0 ? 256u : m_fogRangeTable.factor[band - 1];
      const uint32_t upper = m_fogRangeTable.factor[band];
      const uint32_t along = offset % kFogRangeSpacing;
      factor = lower * (kFogRangeSpacing - along) + upper * along;
    }
    distance *= factor / (256.0 * kFogRangeSpacing);
  }
  return distance;
}

uint8_t PixelEngine::FogWeight(uint32_t x, uint32_t depth) const {
  if (m_fogType == FogType::NONE) return 0;
  // t is the distance's place between fog start (0) and fog end (1); start == end
  // makes a step at the start distance.
  double t = (FogDistance(x, depth) - m_fogStart) / (static_cast<double>(m_fogEnd) - m_fogStart);
  if (std::isnan(t)) t = 0.0;
  t = std::clamp(t, 0.0, 1.0);
  double fog = 0.0;
  switch (static_cast<uint32_t>(m_fogType) & 7) {
    case 2: fog = t; break;                                          // linear
    case 4: fog = 1.0 - Exp2Negative(8.0 * t); break;                // exponential
    case 5: fog = 1.0 - Exp2Negative(8.0 * t * t); break;            // exponential squared
    case 6: fog = Exp2Negative(8.0 * (1.0 - t)); break;              // backward exponential
    case 7: fog = Exp2Negative(8.0 * (1.0 - t) * (1.0 - t)); break;  // backward exponential squared
    default: break;
  }
  return static_cast<uint8_t>(std::floor(fog * 255.0 + 0.5));
}

Color8 PixelEngine::ApplyFog(uint32_t x, uint32_t depth, Color8 color) const {
  return MixFog(FogWeight(x, depth), color);
}

Color8 PixelEngine::MixFog(uint32_t w, Color8 color) const {
  if (w == 0) return color;
  const auto mix = [w](uint32_t c, uint32_t f) {
    return static_cast<uint8_t>((2 * ((255 - w) * c + w * f) + 255) / 510);
  };
  return {mix(color.r, m_fogColor.r), mix(color.g, m_fogColor.g), mix(color.b, m_fogColor.b), color.a};
}

Color8 PixelEngine::Blend(Color8 source, Color8 destination) const {
  Color8 out;
  for (int i = 0; i < 4; ++i) {
    const uint32_t s = Component(source, i);
    const uint32_t d = Component(destination, i);
    uint32_t v = s;
    switch (m_blendMode) {
      case BlendMode::NONE: break;
      case BlendMode::BLEND: {
        const uint32_t sf = FactorValue(m_sourceFactor, source, destination, destination, i);
        const uint32_t df = FactorValue(m_destinationFactor, source, destination, source, i);
        // (s sf + d df) / 255, rounded to nearest (halves up), saturated.
        v = std::min<uint32_t>(255, (2 * (s * sf + d * df) + 255) / 510);
        break;
      }
      case BlendMode::LOGIC:
        v = LogicValue(m_logicOp, static_cast<uint8_t>(s), static_cast<uint8_t>(d));
        break;
      case BlendMode::SUBTRACT: v = d > s ? d - s : 0; break;
    }
    SetComponent(out, i, static_cast<uint8_t>(v));
  }
  return out;
}

PixelMetrics& GpuPixelMetrics() {
  static PixelMetrics metrics;
  return metrics;
}

void PixelEngine::DrawCountedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count) {
  uint32_t in = 0;
  uint32_t out = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const PixelFate fate = DrawPixel(pixels[i].x, pixels[i].y, pixels[i].depth, colors[i]);
    in += fate == PixelFate::Written || fate == PixelFate::DepthTestFailed ? 1 : 0;
    out += fate == PixelFate::Written ? 1 : 0;
  }
  m_metrics->bottomIn.fetch_add(in, std::memory_order_relaxed);
  m_metrics->bottomOut.fetch_add(out, std::memory_order_relaxed);
}

void PixelEngine::DrawPixels(const PixelAt* pixels, const Color8* colors, uint32_t count) {
  // Counted depth tests after texturing go one pixel at a time: counting is rare
  // (occlusion queries) and the fast loops stay free of it.
  if (m_metrics != nullptr && !m_depthBeforeTexturing) return DrawCountedPixels(pixels, colors, count);
  if (DrawBatched(pixels, colors, count, m_fogType == FogType::NONE)) return;
  for (uint32_t i = 0; i < count; ++i) DrawPixel(pixels[i].x, pixels[i].y, pixels[i].depth, colors[i]);
}

bool PixelEngine::HasBatchLoop() const {
  if (m_depthBeforeTexturing || (!m_colorUpdate && !m_alphaUpdate)) return false;
#if defined(__SSE2__)
  return m_blendMode == BlendMode::NONE || m_blendMode == BlendMode::BLEND || m_blendMode == BlendMode::SUBTRACT;
#else
  return m_blendMode == BlendMode::NONE;
#endif
}

bool PixelEngine::DrawBatched(const PixelAt* pixels, const Color8* colors, uint32_t count, bool fogApplied) {
  if (!HasBatchLoop()) return false;
  if (!fogApplied) {
    DrawFoggedPixels(pixels, colors, count);
    return true;
  }
  // The usual states get loops of their own: the settings are tested once, not per pixel.
  if (m_blendMode == BlendMode::NONE) {
    switch (m_target.Format()) {
      case PixelFormat::RGB8_Z24: DrawOpaquePixels<PixelFormat::RGB8_Z24>(pixels, colors, count); return true;
      case PixelFormat::RGBA6_Z24: DrawOpaquePixels<PixelFormat::RGBA6_Z24>(pixels, colors, count); return true;
      case PixelFormat::RGB565_Z16: DrawOpaquePixels<PixelFormat::RGB565_Z16>(pixels, colors, count); return true;
    }
    return false;
  }
#if defined(__SSE2__)
  switch (m_target.Format()) {
    case PixelFormat::RGB8_Z24: DrawBlendedPixels<PixelFormat::RGB8_Z24>(pixels, colors, count); return true;
    case PixelFormat::RGBA6_Z24: DrawBlendedPixels<PixelFormat::RGBA6_Z24>(pixels, colors, count); return true;
    case PixelFormat::RGB565_Z16: DrawBlendedPixels<PixelFormat::RGB565_Z16>(pixels, colors, count); return true;
  }
#endif
  return false;
}

void PixelEngine::DrawFoggedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count) {
  // Fog changes a pixel's colour and never its alpha, and reads nothing the tests
  // before it change, so the colours are fogged first, a chunk at a time, and drawn
  // by the fog-free loops. Neighbouring pixels mostly share a depth (and, without
  // range adjustment, the x does not count), so a weight is worked out once for a
  // run of them.
  constexpr uint32_t kChunk = 256;
  Color8 fogged[kChunk];
  bool known = false;
  uint32_t knownX = 0, knownDepth = 0, weight = 0;
  for (uint32_t first = 0; first < count; first += kChunk) {
    const uint32_t n = std::min(kChunk, count - first);
    for (uint32_t i = 0; i < n; ++i) {
      const PixelAt& at = pixels[first + i];
      const uint32_t x = m_fogRangeAdjust ? at.x : 0;
      if (!known || x != knownX || at.depth != knownDepth) {
        known = true;
        knownX = x;
        knownDepth = at.depth;
        weight = FogWeight(at.x, at.depth);
      }
      fogged[i] = MixFog(weight, colors[first + i]);
    }
    DrawBatched(pixels + first, fogged, n, true);
  }
}

#if defined(__SSE2__)
namespace {

// PixelEngine::m_factorLanes in registers.
struct FactorLanes {
  __m128i base, negate, takesOther, takesSourceAlpha, takesDestinationAlpha;
};

// Four bytes of a register's low lane (red first) as a colour.
inline Color8 ColorFromBits(uint32_t bits) {
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 24)};
}

inline __m128i WidenColor(Color8 color) {
  uint32_t bits;
  std::memcpy(&bits, &color, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), _mm_setzero_si128());
}

// Blend(source, destination) for BLEND: each component (s sf + d df) / 255 rounded to
// nearest and saturated. The sum is at most 2 x 255 x 255; (x + 128 + ((x + 128) >> 8))
// >> 8 is that rounding wherever the saturation to 255 does not decide it.
inline Color8 BlendLanes(const FactorLanes& f, Color8 source, Color8 destination) {
  const __m128i s = WidenColor(source), d = WidenColor(destination);  // 16-bit lanes 0-3
  const __m128i sd = _mm_unpacklo_epi64(s, d);                         // s0-3, d0-3
  const __m128i ds = _mm_unpacklo_epi64(d, s);                         // the other colours
  const __m128i sa = _mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i da = _mm_shufflelo_epi16(d, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i alphas = _mm_unpacklo_epi64(sa, sa), destinationAlphas = _mm_unpacklo_epi64(da, da);
  const __m128i chosen =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(ds, f.takesOther), _mm_and_si128(alphas, f.takesSourceAlpha)),
                   _mm_and_si128(destinationAlphas, f.takesDestinationAlpha));
  const __m128i factors = _mm_add_epi16(f.base, _mm_sub_epi16(_mm_xor_si128(chosen, f.negate), f.negate));
  // Pairs (s_i, d_i) against (sf_i, df_i): one multiply-add a component.
  const __m128i values = _mm_unpacklo_epi16(sd, _mm_srli_si128(sd, 8));
  const __m128i weights = _mm_unpacklo_epi16(factors, _mm_srli_si128(factors, 8));
  const __m128i sums = _mm_add_epi32(_mm_madd_epi16(values, weights), _mm_set1_epi32(128));
  const __m128i quotients = _mm_srli_epi32(_mm_add_epi32(sums, _mm_srli_epi32(sums, 8)), 8);
  const __m128i words = _mm_packs_epi32(quotients, quotients);  // at most 509: no saturation
  return ColorFromBits(static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words))));  // 255 at most
}

// Blend(source, destination) for SUBTRACT: d - s, 0 at least, each component.
inline Color8 SubtractLanes(Color8 source, Color8 destination) {
  uint32_t s, d;
  std::memcpy(&s, &source, 4);
  std::memcpy(&d, &destination, 4);
  const __m128i difference =
      _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int>(d)), _mm_cvtsi32_si128(static_cast<int>(s)));
  return ColorFromBits(static_cast<uint32_t>(_mm_cvtsi128_si32(difference)));
}

// FactorLanes for two pixels a register: one factor's masks (lanes 0-3 of
// FactorLanes for the source factor, 4-7 for the destination factor) over both pixels.
struct PairFactorLanes {
  __m128i base, negate, takesOther, takesSourceAlpha, takesDestinationAlpha;
};
inline PairFactorLanes SpreadFactorLanes(const FactorLanes& f, bool destinationFactor) {
  const auto spread = [destinationFactor](__m128i m) {
    return destinationFactor ? _mm_unpackhi_epi64(m, m) : _mm_unpacklo_epi64(m, m);
  };
  return {spread(f.base), spread(f.negate), spread(f.takesOther), spread(f.takesSourceAlpha),
          spread(f.takesDestinationAlpha)};
}

// BlendLanes for two pixels side by side in memory: each lane's factor chosen and
// each component's sum rounded exactly as BlendLanes does, two pixels a register.
// `source` and `destination` hold the two colours in their low 8 bytes. Inlined into
// the loop, so that the factor masks stay in registers.
[[gnu::always_inline]] inline __m128i BlendPairLanes(const PairFactorLanes& sourceFactor,
                                                     const PairFactorLanes& destinationFactor, __m128i source,
                                                     __m128i destination) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i s = _mm_unpacklo_epi8(source, zero), d = _mm_unpacklo_epi8(destination, zero);  // 2 x 4 lanes
  const auto alphas = [](__m128i c) __attribute__((always_inline)) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  };
  const __m128i sa = alphas(s), da = alphas(d);
  const auto factor = [&](const PairFactorLanes& f, __m128i other) __attribute__((always_inline)) {
    const __m128i chosen = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(other, f.takesOther), _mm_and_si128(sa, f.takesSourceAlpha)),
        _mm_and_si128(da, f.takesDestinationAlpha));
    return _mm_add_epi16(f.base, _mm_sub_epi16(_mm_xor_si128(chosen, f.negate), f.negate));
  };
  const __m128i sourceFactors = factor(sourceFactor, d), destinationFactors = factor(destinationFactor, s);
  const __m128i rounding = _mm_set1_epi32(128);
  const auto quotients = [&](__m128i values, __m128i weights) __attribute__((always_inline)) {
    const __m128i sums = _mm_add_epi32(_mm_madd_epi16(values, weights), rounding);
    return _mm_srli_epi32(_mm_add_epi32(sums, _mm_srli_epi32(sums, 8)), 8);
  };
  const __m128i first = quotients(_mm_unpacklo_epi16(s, d), _mm_unpacklo_epi16(sourceFactors, destinationFactors));
  const __m128i second = quotients(_mm_unpackhi_epi16(s, d), _mm_unpackhi_epi16(sourceFactors, destinationFactors));
  const __m128i words = _mm_packs_epi32(first, second);  // at most 509: no saturation
  return _mm_packus_epi16(words, words);                 // 255 at most
}

// BlendPairLanes for four pixels under source alpha and one minus source alpha, the
// translucent blend: the two weights sum to 255, so s a + d (255 - a) + 128 stays
// below 2^16 and the same rounded quotient is worked out in 16-bit lanes.
[[gnu::always_inline]] inline __m128i BlendOverByAlpha(__m128i source, __m128i destination) {
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255), rounding = _mm_set1_epi16(128);
  const auto half = [&](__m128i s, __m128i d) __attribute__((always_inline)) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i sums = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))),
                                       rounding);
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_srli_epi16(sums, 8)), 8);
  };
  return _mm_packus_epi16(half(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(destination, zero)),
                          half(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(destination, zero)));
}

}  // namespace

template <PixelFormat F>
void PixelEngine::DrawBlendedPixels(const PixelAt* pixels, const Color8* colors, uint32_t count) {
  // DrawPixel's steps for this state, with the settings read once.
  const bool compare = DepthTestMatters(), update = m_depthUpdate;
  const bool writeColor = m_colorUpdate, writeAlpha = m_alphaUpdate;
  const bool subtract = m_blendMode == BlendMode::SUBTRACT;
  const CompareFunction function = m_depthFunction;
  const bool* alphaPasses = m_alphaPasses.data();
  const auto lanes = [this](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(m_factorLanes[k])); };
  const FactorLanes factors{lanes(0), lanes(1), lanes(2), lanes(3), lanes(4)};
  uint32_t* depths = &m_target.DepthAt(0, 0);
  Color8* stored = &m_target.ColorAt(0, 0);
  // Whether pixel i passes the alpha and depth tests (the depth test writing the depth
  // it passes with); the place of its colour in `at`.
  const auto passes = [&](uint32_t i, size_t& at) {
    const PixelAt& p = pixels[i];
    if (!EmbeddedFrameBuffer::Contains(p.x, p.y) || !alphaPasses[colors[i].a]) return false;
    at = size_t{p.y} * EmbeddedFrameBuffer::kWidth + p.x;
    return !compare || DepthPasses(function, update, depths[at], QuantizeDepth(F, p.depth));
  };
  const auto blendOne = [&](uint32_t i, size_t at) {
    Color8& target = stored[at];
    const Color8 blended = subtract ? SubtractLanes(colors[i], target) : BlendLanes(factors, colors[i], target);
    const Color8 quantized = QuantizeColor(F, blended);
    if (writeColor && writeAlpha) {
      target = quantized;
      return;
    }
    if (writeColor) {
      target.r = quantized.r;
      target.g = quantized.g;
      target.b = quantized.b;
    } else {
      target.a = quantized.a;
    }
  };
  // Two fragments of neighbouring pixels of a row are blended together, every
  // component written: distinct pixels, so neither sees the other's result.
  const bool pairs = writeColor && writeAlpha;
  const PairFactorLanes sourceFactor = SpreadFactorLanes(factors, false);
  const PairFactorLanes destinationFactor = SpreadFactorLanes(factors, true);
  uint32_t i = 0;
  // Where nothing can fail a pixel (no depth test that matters, an alpha compare that
  // passes every alpha), runs of four neighbours inside the buffer are blended with
  // no test at all: a full-screen pass is nothing else.
  const bool untested = F == PixelFormat::RGB8_Z24 && pairs && !compare && m_everyAlphaPasses;
  const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const bool overByAlpha = !subtract && m_sourceFactor == BlendFactor::SRCALPHA &&
                           m_destinationFactor == BlendFactor::INVSRCALPHA;
  while (untested && i + 4 <= count) {
    const PixelAt& p = pixels[i];
    if (p.y >= EmbeddedFrameBuffer::kHeight || p.x + 3 >= EmbeddedFrameBuffer::kWidth || pixels[i + 1].y != p.y ||
        pixels[i + 2].y != p.y || pixels[i + 3].y != p.y || pixels[i + 1].x != p.x + 1 ||
        pixels[i + 2].x != p.x + 2 || pixels[i + 3].x != p.x + 3)
      break;
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
    auto* target = reinterpret_cast<__m128i*>(stored + size_t{p.y} * EmbeddedFrameBuffer::kWidth + p.x);
    const __m128i destination = _mm_loadu_si128(target);
    __m128i blended = _mm_subs_epu8(destination, source);
    if (overByAlpha) {
      blended = BlendOverByAlpha(source, destination);
    } else if (!subtract) {
      blended = _mm_unpacklo_epi64(
          BlendPairLanes(sourceFactor, destinationFactor, source, destination),
          BlendPairLanes(sourceFactor, destinationFactor, _mm_srli_si128(source, 8), _mm_srli_si128(destination, 8)));
    }
    _mm_storeu_si128(target, _mm_or_si128(blended, opaqueAlpha));
    i += 4;
  }
  while (pairs && i + 1 < count) {
    const PixelAt& p = pixels[i];
    if (F == PixelFormat::RGB8_Z24 && i + 4 <= count && pixels[i + 1].y == p.y && pixels[i + 2].y == p.y &&
        pixels[i + 3].y == p.y && pixels[i + 1].x == p.x + 1 && pixels[i + 2].x == p.x + 2 &&
        pixels[i + 3].x == p.x + 3) {
      // Four neighbouring pixels of a row (a full-screen pass is nothing else): tested
      // in turn, then, where all four pass, blended as two pairs and stored together.
      size_t places[4] = {};
      bool passed[4];
      for (uint32_t k = 0; k < 4; ++k) passed[k] = passes(i + k, places[k]);
      if (passed[0] && passed[1] && passed[2] && passed[3]) {
        const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i));
        auto* target = reinterpret_cast<__m128i*>(stored + places[0]);
        const __m128i destination = _mm_loadu_si128(target);
        __m128i blended = _mm_subs_epu8(destination, source);
        if (!subtract) {
          const __m128i low = BlendPairLanes(sourceFactor, destinationFactor, source, destination);
          const __m128i high = BlendPairLanes(sourceFactor, destinationFactor, _mm_srli_si128(source, 8),
                                              _mm_srli_si128(destination, 8));
          blended = _mm_unpacklo_epi64(low, high);
        }
        _mm_storeu_si128(target, _mm_or_si128(blended, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
      } else {
        for (uint32_t k = 0; k < 4; ++k) {
          if (passed[k]) blendOne(i + k, places[k]);
        }
      }
      i += 4;
      continue;
    }
    const PixelAt& q = pixels[i + 1];
    size_t at = 0, next = 0;
    if (q.y != p.y || q.x != p.x + 1) {
      if (passes(i, at)) blendOne(i, at);
      i += 1;  // the second fragment begins the next pair
      continue;
    }
    const bool first = passes(i, at), second = passes(i + 1, next);
    const uint32_t pair = i;
    i += 2;
    if (!first || !second) {
      if (first) blendOne(pair, at);
      if (second) blendOne(pair + 1, next);
      continue;
    }
    const __m128i source = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(colors + pair));
    const __m128i destination = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(stored + at));
    __m128i blended = subtract ? _mm_subs_epu8(destination, source) : BlendPairLanes(sourceFactor, destinationFactor, source, destination);
    if (F == PixelFormat::RGB8_Z24) {
      blended = _mm_or_si128(blended, _mm_set1_epi32(static_cast<int>(0xFF000000u)));  // alpha stored as 255
      _mm_storel_epi64(reinterpret_cast<__m128i*>(stored + at), blended);
      continue;
    }
    alignas(16) Color8 two[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(two), blended);
    stored[at] = QuantizeColor(F, two[0]);
    stored[next] = QuantizeColor(F, two[1]);
  }
  for (; i < count; ++i) {
    size_t at = 0;
    if (passes(i, at)) blendOne(i, at);
  }
}
#endif

#if defined(__SSE2__)
bool PixelEngine::DrawScatteredFour(const PixelAt* pixels, const Color8* colors, __m128i kept) {
  const auto lanes = [pixels](uint32_t PixelAt::*field) {
    return _mm_set_epi32(static_cast<int>(pixels[3].*field), static_cast<int>(pixels[2].*field),
                         static_cast<int>(pixels[1].*field), static_cast<int>(pixels[0].*field));
  };
  const __m128i x = lanes(&PixelAt::x), y = lanes(&PixelAt::y);
  // Inside the buffer: x and y compared without sign (both biased by 2^31).
  const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
  const __m128i inside =
      _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(x, bias), _mm_set1_epi32(static_cast<int>(0x80000000u + EmbeddedFrameBuffer::kWidth))),
                    _mm_cmplt_epi32(_mm_xor_si128(y, bias), _mm_set1_epi32(static_cast<int>(0x80000000u + EmbeddedFrameBuffer::kHeight))));
  static_assert(EmbeddedFrameBuffer::kWidth == 640, "y x 640 as two shifts");
  const __m128i at = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(y, 9), _mm_slli_epi32(y, 7)), x);
  // Four different pixels: each lane against the next and the one after it.
  const __m128i repeats = _mm_or_si128(_mm_cmpeq_epi32(at, _mm_shuffle_epi32(at, _MM_SHUFFLE(0, 3, 2, 1))),
                                       _mm_cmpeq_epi32(at, _mm_shuffle_epi32(at, _MM_SHUFFLE(1, 0, 3, 2))));
  if (_mm_movemask_epi8(inside) != 0xFFFF || _mm_movemask_epi8(repeats) != 0) return false;
  alignas(16) uint32_t place[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(place), at);
  uint32_t* depths = &m_target.DepthAt(0, 0);
  Color8* stored = &m_target.ColorAt(0, 0);
  // QuantizeDepth for a 24-bit buffer: the depth, at most kMaxDepth.
  const __m128i depth = lanes(&PixelAt::depth);
  const __m128i top = _mm_set1_epi32(static_cast<int>(kMaxDepth));
  const __m128i above = _mm_cmpgt_epi32(_mm_xor_si128(depth, bias), _mm_xor_si128(top, bias));
  const __m128i incoming = _mm_or_si128(_mm_and_si128(above, top), _mm_andnot_si128(above, depth));
  __m128i passed = _mm_set1_epi32(-1);
  if (m_depthCompare) {
    // Depths are below 2^24, so compared with sign as CompareValues compares them.
    const __m128i old = _mm_set_epi32(static_cast<int>(depths[place[3]]), static_cast<int>(depths[place[2]]),
                                      static_cast<int>(depths[place[1]]), static_cast<int>(depths[place[0]]));
    const __m128i all = _mm_set1_epi32(-1);
    switch (m_depthFunction) {
      case CompareFunction::NEVER: passed = _mm_setzero_si128(); break;
      case CompareFunction::LESS: passed = _mm_cmplt_epi32(incoming, old); break;
      case CompareFunction::EQUAL: passed = _mm_cmpeq_epi32(incoming, old); break;
      case CompareFunction::LEQUAL: passed = _mm_xor_si128(_mm_cmpgt_epi32(incoming, old), all); break;
      case CompareFunction::GREATER: passed = _mm_cmpgt_epi32(incoming, old); break;
      case CompareFunction::NEQUAL: passed = _mm_xor_si128(_mm_cmpeq_epi32(incoming, old), all); break;
      case CompareFunction::GEQUAL: passed = _mm_xor_si128(_mm_cmplt_epi32(incoming, old), all); break;
      case CompareFunction::ALWAYS: break;
    }
  }
  // The stored colour of a passing pixel: the colour with alpha 255 (the format keeps
  // none) where the update masks let it through, the old bits elsewhere.
  alignas(16) uint32_t written[4], depthWritten[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(written),
                  _mm_andnot_si128(kept, _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colors)),
                                                      _mm_set1_epi32(static_cast<int>(0xFF000000u)))));
  _mm_store_si128(reinterpret_cast<__m128i*>(depthWritten), incoming);
  const auto keptBits = static_cast<uint32_t>(_mm_cvtsi128_si32(kept));
  const bool writeDepth = m_depthCompare && m_depthUpdate;
  for (uint32_t pass = static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(passed))); pass != 0; pass &= pass - 1) {
    const auto k = static_cast<uint32_t>(std::countr_zero(pass));
    if (writeDepth) depths[place[k]] = depthWritten[k];
    stored[place[k]] = std::bit_cast<Color8>((std::bit_cast<uint32_t>(stored[place[k]]) & keptBits) | written[k]);
  }
  return true;
}
#endif

template <PixelFormat F>
void PixelEngine::DrawOpaquePixels(const PixelAt* pixels, const Color8* colors, uint32_t count) {
  // DrawPixel's steps for this state: with both updates on, the whole stored pixel is
  // the quantised colour; with one, its part of it (a pass that writes only alpha, for
  // a later blend by the destination's alpha, is common). The settings and the
  // buffer's rows are read once: a write of colour bytes could otherwise be any of them.
  const bool compare = DepthTestMatters(), update = m_depthUpdate;
  const bool writeColor = m_colorUpdate, writeAlpha = m_alphaUpdate;
  const CompareFunction function = m_depthFunction;
  const bool* alphaPasses = m_alphaPasses.data();
  uint32_t* depths = &m_target.DepthAt(0, 0);
  Color8* stored = &m_target.ColorAt(0, 0);
  const auto depthPasses = [&](uint32_t i, size_t at) {
    return !compare || DepthPasses(function, update, depths[at], QuantizeDepth(F, pixels[i].depth));
  };
  // Pixel i after its position and alpha passed.
  const auto write = [&](uint32_t i, size_t at) {
    const Color8 quantized = QuantizeColor(F, colors[i]);
    Color8& target = stored[at];
    if (writeColor && writeAlpha) {
      target = quantized;
    } else if (writeColor) {
      target.r = quantized.r;
      target.g = quantized.g;
      target.b = quantized.b;
    } else {
      target.a = quantized.a;
    }
  };
  uint32_t i = 0;
#if defined(__SSE2__)
  if (F == PixelFormat::RGB8_Z24) {
    // Four fragments of neighbouring pixels of a row, inside the buffer, whose alphas
    // pass: each depth tested in turn (distinct pixels, so in any order), then the four
    // written together where all pass. The format stores alpha as 255.
    const uint32_t keptBits = (writeColor ? 0u : 0x00FFFFFFu) | (writeAlpha ? 0u : 0xFF000000u);
    const __m128i kept = _mm_set1_epi32(static_cast<int>(keptBits));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    while (i + 4 <= count) {
      const PixelAt& p = pixels[i];
      const bool run = pixels[i + 1].y == p.y && pixels[i + 2].y == p.y && pixels[i + 3].y == p.y &&
                       pixels[i + 1].x == p.x + 1 && pixels[i + 2].x == p.x + 2 && pixels[i + 3].x == p.x + 3 &&
                       EmbeddedFrameBuffer::Contains(p.x + 3, p.y) && p.x + 3 > p.x;
      const bool alphasPass = alphaPasses[colors[i].a] && alphaPasses[colors[i + 1].a] &&
                              alphaPasses[colors[i + 2].a] && alphaPasses[colors[i + 3].a];
      if (!run && alphasPass && DrawScatteredFour(pixels + i, colors + i, kept)) {
        i += 4;
        continue;
      }
      if (!run || !alphasPass) {
        if (EmbeddedFrameBuffer::Contains(p.x, p.y) && alphaPasses[colors[i].a]) {
          const size_t at = size_t{p.y} * EmbeddedFrameBuffer::kWidth + p.x;
          if (depthPasses(i, at)) write(i, at);
        }
        i += 1;
        continue;
      }
      const size_t at = size_t{p.y} * EmbeddedFrameBuffer::kWidth + p.x;
      bool passed[4];
      for (uint32_t k = 0; k < 4; ++k) passed[k] = depthPasses(i + k, at + k);
      if (passed[0] && passed[1] && passed[2] && passed[3]) {
        const __m128i source = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colors + i)), opaque);
        auto* target = reinterpret_cast<__m128i*>(stored + at);
        const __m128i before = _mm_loadu_si128(target);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(before, kept), _mm_andnot_si128(kept, source)));
      } else {
        for (uint32_t k = 0; k < 4; ++k) {
          if (passed[k]) write(i + k, at + k);
        }
      }
      i += 4;
    }
  }
#endif
  for (; i < count; ++i) {
    const PixelAt& p = pixels[i];
    if (!EmbeddedFrameBuffer::Contains(p.x, p.y) || !alphaPasses[colors[i].a]) continue;
    const size_t at = size_t{p.y} * EmbeddedFrameBuffer::kWidth + p.x;
    if (depthPasses(i, at)) write(i, at);
  }
}

}  // namespace kestrel::gx
