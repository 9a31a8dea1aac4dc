#pragma once
// The direct scan four pixels at a time with AVX2 (see HostSimd.h): the two-pixel
// SSE2 steps of FragmentShader::ScanDirectRows in 256-bit lanes of doubles, a pixel a
// lane, each lane rounding as the lone operation rounds, so every value has the bits
// the one-pixel form gives it. The per-pixel divisions (1/w and 1/q) are the main cost
// of a perspective triangle's pixel; here one division instruction makes four.
// The whole triangle is scanned here, its planes put in lanes once. A triangle whose
// area is a few pixels wide is taken as one stream of covered pixels, four lanes to
// a step whichever rows they lie in, so its short rows do not leave lanes idle; a
// wider one row by row, each row's b py made once.
// Included by FragmentPipeline.cpp alone, which instantiates it for its scans.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/gx/FragmentPipeline.h"
#include "platform/gx/HostSimd.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace kestrel::gx {

#if defined(__x86_64__) && defined(__GNUC__)

// A step the narrow scan runs in two places (one group of rows, or a loop of them):
// inlined into both, as a call would cost a triangle more than the step saves.
#define KESTREL_AVX2_INLINE __attribute__((target("avx2"), always_inline))

namespace scan_fours {

// A plane's a, b and c in every lane, and its b py for the row being scanned (made by
// LoadRowQuad before the row reads it).
struct QuadPlane {
  __m256d a, b, c, by;
};

// Rows whose runs are worked out together (RowRunSteps::NextRows).
inline constexpr uint32_t kRunGroup = 16;
// Areas at most this many pixels wide are scanned as one stream of pixels, four
// lanes at a time whichever rows they lie in (ScanNarrowFours): their rows are too
// short to fill four lanes each.
inline constexpr uint32_t kNarrowWidth = 8;

// The row's b py, as LoadRow takes it.
KESTREL_AVX2 inline void LoadRowQuad(QuadPlane& plane, __m256d py) { plane.by = _mm256_mul_pd(plane.b, py); }

// The plane at the four pixel centres, (c + a px) + b py as AttributePlane::At sums it.
KESTREL_AVX2 inline __m256d QuadAt(const QuadPlane& plane, __m256d px) {
  return _mm256_add_pd(_mm256_add_pd(plane.c, _mm256_mul_pd(plane.a, px)), plane.by);
}

// RoundColor and RoundDepth on four lanes, as the two-lane form: max gives its second
// operand for a NaN, so NaN and values at or below 0 give 0, values from the top's
// half below give the top; between, v + 0.5 is positive and truncation is floor.
KESTREL_AVX2 inline __m128i RoundQuad(__m256d v, double top) {
  const __m256d bounded = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(top - 0.5));
  return _mm256_cvttpd_epi32(_mm256_add_pd(bounded, _mm256_set1_pd(0.5)));
}

// Lanes holding a q the one-pixel form divides by (not 0, not infinite, not NaN), as
// four 32-bit masks.
KESTREL_AVX2 inline __m128 UsableQuad(__m256d q) {
  const __m256d finite = _mm256_cmp_pd(_mm256_sub_pd(q, q), _mm256_setzero_pd(), _CMP_EQ_OQ);
  const __m256 mask = _mm256_castpd_ps(_mm256_and_pd(_mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_NEQ_UQ), finite));
  return _mm_shuffle_ps(_mm256_castps256_ps128(mask), _mm256_extractf128_ps(mask, 1), _MM_SHUFFLE(2, 0, 2, 0));
}

// Four pixels' colours from their rounded components (pixel p in 32-bit lane p of
// each), as sixteen bytes r g b a per pixel.
KESTREL_AVX2 inline __m128i PackQuadColors(const __m128i component[4]) {
  const __m128i rgLow = _mm_unpacklo_epi32(component[0], component[1]);
  const __m128i baLow = _mm_unpacklo_epi32(component[2], component[3]);
  const __m128i rgHigh = _mm_unpackhi_epi32(component[0], component[1]);
  const __m128i baHigh = _mm_unpackhi_epi32(component[2], component[3]);
  const __m128i first = _mm_packs_epi32(_mm_unpacklo_epi64(rgLow, baLow), _mm_unpackhi_epi64(rgLow, baLow));
  const __m128i second = _mm_packs_epi32(_mm_unpacklo_epi64(rgHigh, baHigh), _mm_unpackhi_epi64(rgHigh, baHigh));
  return _mm_packus_epi16(first, second);
}

// The covered pixels of each row of an area at most kNarrowWidth wide, from its top
// down, as bits (bit k: column x0 + k): each edge function at the row's kNarrowWidth
// pixel centres in 64-bit lanes, exactly as Edge::At gives it, moved on a row by
// adding its growth. A pixel is covered where all three are at least 0 (RowRun's
// rule; a row's covered pixels are one run).
class NarrowRowCover {
 public:
  // The functions are held a row above the area's top: each row first moves them
  // down, so the values tested are those just made and the ones before die there
  // (held the other way, the compiler copies every register a row to keep both).
  KESTREL_AVX2_INLINE NarrowRowCover(const TriangleSetup& setup, const ScanArea& area)
      : m_inside((1u << (area.x1 - area.x0 + 1)) - 1) {
    static_assert(kNarrowWidth == 8, "two 256-bit lanes of four 64-bit functions a row");
    constexpr int64_t kHalf = kSubpixelOne / 2;
    const int64_t centreX = int64_t{area.x0} * kSubpixelOne + kHalf;
    const int64_t centreY = int64_t{area.y0} * kSubpixelOne + kHalf;
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      const Edge& edge = setup.edges[k];
      const int64_t rowStep = edge.dx * kSubpixelOne;
      const int64_t above = edge.At(centreX, centreY) - rowStep;
      const int64_t step = -edge.dy * kSubpixelOne;  // one pixel to the right
      // Lane p holds above + p step: p step made from one and two steps masked into
      // the lanes whose p has that bit, in registers rather than through four scalars.
      const __m256i steps = _mm256_set1_epi64x(step);
      const __m256i twoSteps = _mm256_add_epi64(steps, steps);
      const __m256i multiples = _mm256_add_epi64(_mm256_and_si256(steps, _mm256_set_epi64x(-1, 0, -1, 0)),
                                                 _mm256_and_si256(twoSteps, _mm256_set_epi64x(-1, -1, 0, 0)));
      m_low[k] = _mm256_add_epi64(_mm256_set1_epi64x(above), multiples);
      m_high[k] = _mm256_add_epi64(m_low[k], _mm256_add_epi64(twoSteps, twoSteps));
      m_rowStep[k] = _mm256_set1_epi64x(rowStep);
    }
  }

  // The next row's covered pixels. A pixel is outside where any of its three
  // functions is below 0, that is where the sign bit of their OR is set: movemask
  // reads the sign bits straight, with no comparison.
  KESTREL_AVX2 uint32_t NextRow() {
    // Unrolled: a narrow triangle takes a row every few pixels, and a loop here costs
    // as much again as its additions.
#pragma GCC unroll 3
    for (int k = 0; k < 3; ++k) {
      m_low[k] = _mm256_add_epi64(m_low[k], m_rowStep[k]);
      m_high[k] = _mm256_add_epi64(m_high[k], m_rowStep[k]);
    }
    const __m256i low = _mm256_or_si256(_mm256_or_si256(m_low[0], m_low[1]), m_low[2]);
    const __m256i high = _mm256_or_si256(_mm256_or_si256(m_high[0], m_high[1]), m_high[2]);
    const auto outside = static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(low)) |
                                               _mm256_movemask_pd(_mm256_castsi256_pd(high)) << 4);
    return ~outside & m_inside;
  }

 private:
  __m256i m_low[3], m_high[3], m_rowStep[3];
  uint32_t m_inside;  // the columns inside the area
};

// Four pixels' positions and depths (pixel p in 32-bit lane p of each) stored as
// PixelAt records from `out` on, three 16-byte stores in place of twelve.
KESTREL_AVX2 inline void StorePixelsAt(PixelAt* out, __m128i x, __m128i y, __m128i depth) {
  static_assert(sizeof(PixelAt) == 12 && offsetof(PixelAt, y) == 4 && offsetof(PixelAt, depth) == 8);
  const __m128i nextX = _mm_srli_si128(x, 4), nextY = _mm_srli_si128(y, 4), nextDepth = _mm_srli_si128(depth, 4);
  const __m128 xy01 = _mm_castsi128_ps(_mm_unpacklo_epi32(x, y));               // x0 y0 x1 y1
  const __m128 xy23 = _mm_castsi128_ps(_mm_unpackhi_epi32(x, y));               // x2 y2 x3 y3
  const __m128 dx = _mm_castsi128_ps(_mm_unpacklo_epi32(depth, nextX));         // d0 x1 d1 x2
  const __m128 yd = _mm_castsi128_ps(_mm_unpacklo_epi32(nextY, nextDepth));     // y1 d1 y2 d2
  const __m128 dxHigh = _mm_castsi128_ps(_mm_unpackhi_epi32(depth, nextX));     // d2 x3 d3 0
  const __m128 ydHigh = _mm_castsi128_ps(_mm_unpackhi_epi32(nextY, nextDepth));  // y3 d3 0 0
  float* bytes = reinterpret_cast<float*>(out);
  _mm_storeu_ps(bytes, _mm_shuffle_ps(xy01, dx, _MM_SHUFFLE(1, 0, 1, 0)));         // x0 y0 d0 x1
  _mm_storeu_ps(bytes + 4, _mm_shuffle_ps(yd, xy23, _MM_SHUFFLE(1, 0, 1, 0)));     // y1 d1 x2 y2
  _mm_storeu_ps(bytes + 8, _mm_shuffle_ps(dxHigh, ydHigh, _MM_SHUFFLE(1, 0, 1, 0)));  // d2 x3 y3 d3
}

// Every plane of a triangle in lanes (QuadPlanes), made once a triangle.
struct QuadPlanes {
  QuadPlane depth, invW, q0;
  QuadPlane colors[4 * kRasterColors];
  QuadPlane s[kRasterTexCoords], t[kRasterTexCoords], q[kRasterTexCoords];
};

// The plane's a, b and c in lanes; its b py is left for LoadRowQuad (the narrow scan
// never reads it), which spares a store a plane a triangle.
KESTREL_AVX2 inline void LoadQuadPlane(const AttributePlane& plane, QuadPlane& out) {
  out.a = _mm256_set1_pd(plane.a);
  out.b = _mm256_set1_pd(plane.b);
  out.c = _mm256_set1_pd(plane.c);
}

// The set-up's planes in lanes, those of the first `colorCount` channels and
// `texCoordCount` coordinates; q0 is the first coordinate's q (1 without any), divided
// together with 1/w.
KESTREL_AVX2 inline void LoadQuadPlanes(const TriangleSetup& setup, uint32_t colorCount, uint32_t texCoordCount,
                                        QuadPlanes& out) {
  static constexpr AttributePlane kNoDivisor{0.0, 0.0, 1.0};
  LoadQuadPlane(setup.depth, out.depth);
  LoadQuadPlane(setup.invW, out.invW);
  LoadQuadPlane(texCoordCount > 0 ? setup.attributes[kColorAttributes + 2] : kNoDivisor, out.q0);
  // Unrolled: with a count fixed by the scan's template the loop costs as much as
  // the broadcasts it makes.
#pragma GCC unroll 8
  for (uint32_t k = 0; k < 4 * colorCount; ++k) LoadQuadPlane(setup.attributes[k], out.colors[k]);
  for (uint32_t k = 0; k < texCoordCount; ++k) {
    const AttributePlane* stq = setup.attributes + kColorAttributes + 3 * k;
    LoadQuadPlane(stq[0], out.s[k]);
    LoadQuadPlane(stq[1], out.t[k]);
    LoadQuadPlane(stq[2], out.q[k]);
  }
}

// The row's b py in every plane, as LoadRow takes it.
KESTREL_AVX2 inline void LoadRowQuads(QuadPlanes& quads, uint32_t colorCount, uint32_t texCoordCount, __m256d py) {
  LoadRowQuad(quads.depth, py);
  LoadRowQuad(quads.invW, py);
  LoadRowQuad(quads.q0, py);
  for (uint32_t k = 0; k < 4 * colorCount; ++k) LoadRowQuad(quads.colors[k], py);
  for (uint32_t k = 0; k < texCoordCount; ++k) {
    LoadRowQuad(quads.s[k], py);
    LoadRowQuad(quads.t[k], py);
    LoadRowQuad(quads.q[k], py);
  }
}

// Four pixel centres of one row (px), the row's b py already in each plane.
struct RowLanes {
  __m256d px;
  KESTREL_AVX2 __m256d At(const QuadPlane& plane) const { return QuadAt(plane, px); }
};

// Four pixel centres anywhere (a row each, px and py): (c + a px) + b py, with b py
// made per lane as LoadRow makes it for a row, so the same bits.
struct SpreadLanes {
  __m256d px, py;
  KESTREL_AVX2 __m256d At(const QuadPlane& plane) const {
    return _mm256_add_pd(_mm256_add_pd(plane.c, _mm256_mul_pd(plane.a, px)), _mm256_mul_pd(plane.b, py));
  }
};

}  // namespace scan_fours

// Four lanes' colours, coordinates and (returned) depths, stored from `slot` on; the
// caller stores the pixels' positions.
template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors, typename Lanes>
KESTREL_AVX2_INLINE inline void FragmentShader::WorkFour(const scan_fours::QuadPlanes& quads, const Lanes& lanes,
                                                         const FlatDivisors& flat, const FourCounts& counts,
                                                         uint32_t slot, uint32_t depth[4]) {
  using namespace scan_fours;
  const uint32_t colorCount = kColors == raster_scan::kAreaCount ? counts.colors : kColors;
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? counts.texCoords : kTexCoords;
  const __m256d one = _mm256_set1_pd(1.0);
  const __m128i depths = RoundQuad(lanes.At(quads.depth), static_cast<double>(kMaxDepth));
  __m256d w = _mm256_set1_pd(flat.w), q0 = _mm256_setzero_pd(), invQ0 = _mm256_set1_pd(flat.invQ[0]);
  if (!kFlatDivisors) {
    const __m256d invW = lanes.At(quads.invW);
    q0 = lanes.At(quads.q0);
    w = _mm256_and_pd(_mm256_div_pd(one, invW), _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_GT_OQ));
    invQ0 = _mm256_div_pd(one, q0);
  }
  for (uint32_t c = 0; c < 2; ++c) {
    __m128i quad = _mm_setzero_si128();
    if (c < colorCount) {
      const QuadPlane* channel = quads.colors + 4 * c;
      const __m128i component[4] = {RoundQuad(_mm256_mul_pd(lanes.At(channel[0]), w), 255.0),
                                    RoundQuad(_mm256_mul_pd(lanes.At(channel[1]), w), 255.0),
                                    RoundQuad(_mm256_mul_pd(lanes.At(channel[2]), w), 255.0),
                                    RoundQuad(_mm256_mul_pd(lanes.At(channel[3]), w), 255.0)};
      quad = PackQuadColors(component);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&m_channels[c][slot]), quad);
  }
  // Each coordinate once, however many stages sample it.
  __m128 sQuad[kRasterTexCoords + 1], tQuad[kRasterTexCoords + 1];
  sQuad[FourCounts::kNoCoordinate] = tQuad[FourCounts::kNoCoordinate] = _mm_setzero_ps();
  for (uint32_t k = 0; k < texCoordCount; ++k) {
    __m256d invQ;
    __m128 usable;
    if (kFlatDivisors) {
      invQ = _mm256_set1_pd(flat.invQ[k]);
      usable = _mm_castsi128_ps(_mm_set1_epi32(flat.qValid[k] ? -1 : 0));
    } else {
      const __m256d q = k == 0 ? q0 : lanes.At(quads.q[k]);
      usable = UsableQuad(q);
      invQ = k == 0 ? invQ0 : _mm256_div_pd(one, q);
    }
    sQuad[k] = _mm_and_ps(_mm256_cvtpd_ps(_mm256_mul_pd(lanes.At(quads.s[k]), invQ)), usable);
    tQuad[k] = _mm_and_ps(_mm256_cvtpd_ps(_mm256_mul_pd(lanes.At(quads.t[k]), invQ)), usable);
  }
  for (uint32_t i = 0; i < counts.sampled; ++i) {
    _mm_storeu_ps(&m_s[i][slot], sQuad[counts.sampledCoordinate[i]]);
    _mm_storeu_ps(&m_t[i][slot], tQuad[counts.sampledCoordinate[i]]);
    _mm_storeu_ps(&m_lod[i][slot], _mm_setzero_ps());
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(depth), depths);
}

// The counts a triangle's fours work with: the area's colours and coordinates, and
// each sampled stage's coordinate, or none when the area lacks it (the stage reads 0
// there, as the one-pixel form stores), from the state's table.
inline FragmentShader::FourCounts FragmentShader::CountsOf(const ScanArea& area) const {
  static_assert(FourCounts::kNoCoordinate == kRasterTexCoords, "the state's table marks a missing coordinate so");
  const FragmentState& state = *m_state;
  FourCounts counts;
  counts.colors = area.colorCount;
  counts.texCoords = area.texCoordCount;
  counts.sampled = state.sampledCount;
  std::memcpy(counts.sampledCoordinate, state.sampledCoordinate[std::min(area.texCoordCount, kRasterTexCoords)],
              sizeof counts.sampledCoordinate);
  return counts;
}

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
KESTREL_AVX2 void FragmentShader::ScanRowsFours(const TriangleSetup& setup, const ScanArea& area,
                                                const FlatDivisors& flat) {
  using namespace scan_fours;
  // The narrow scan loads its planes itself: the two scans read them differently,
  // and planes loaded once for both are kept in both forms.
  if (area.x1 - area.x0 < static_cast<int32_t>(kNarrowWidth)) {
    ScanNarrowFours<kColors, kTexCoords, kFlatDivisors>(setup, area, flat);
    return;
  }
  const FourCounts counts = CountsOf(area);
  const uint32_t colorCount = kColors == raster_scan::kAreaCount ? area.colorCount : kColors;
  const uint32_t texCoordCount = kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords;
  // Every plane in lanes once a triangle; each row only multiplies its b by py.
  QuadPlanes quads;
  LoadQuadPlanes(setup, colorCount, texCoordCount, quads);
  const __m256d laneCentres = _mm256_set_pd(3.5, 2.5, 1.5, 0.5);
  uint32_t slot = m_pendingCount;
  raster_scan::RowRunSteps runs(setup, area);
  // Rows' runs are worked out a group of rows at a time.
  int64_t firsts[kRunGroup], lasts[kRunGroup];
  for (int64_t y = area.y0; y <= area.y1; ++y) {
    const auto group = static_cast<uint32_t>((y - area.y0) % kRunGroup);
    if (group == 0) runs.NextRows(static_cast<uint32_t>(std::min<int64_t>(kRunGroup, area.y1 - y + 1)), firsts, lasts);
    const int64_t first = firsts[group], last = lasts[group];
    if (first > last) continue;
    LoadRowQuads(quads, colorCount, texCoordCount, _mm256_set1_pd(static_cast<double>(y) + 0.5));
    const __m128i rowLanes = _mm_set1_epi32(static_cast<int32_t>(y));
    for (int64_t x = first; x <= last;) {
      // Four lanes are worked and stored; only `count` of them are taken (the batch's
      // padding holds the rest until the next four overwrite them).
      const int64_t room = kFragmentBatch - slot;
      const auto count = static_cast<uint32_t>(std::min(std::min<int64_t>(4, last - x + 1), room));
      const RowLanes lanes{_mm256_add_pd(_mm256_set1_pd(static_cast<double>(x)), laneCentres)};
      alignas(16) uint32_t depth[4];
      WorkFour<kColors, kTexCoords, kFlatDivisors>(quads, lanes, flat, counts, slot, depth);
      const __m128i columns = _mm_add_epi32(_mm_set1_epi32(static_cast<int32_t>(x)), _mm_set_epi32(3, 2, 1, 0));
      StorePixelsAt(m_pending + slot, columns, rowLanes, _mm_load_si128(reinterpret_cast<const __m128i*>(depth)));
      slot += count;
      x += count;
      if (slot == kFragmentBatch) {
        m_pendingCount = slot;
        Flush();
        slot = 0;
      }
    }
  }
  m_pendingCount = slot;
}

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
KESTREL_AVX2 void FragmentShader::ScanNarrowFours(const TriangleSetup& setup, const ScanArea& area,
                                                  const FlatDivisors& flat) {
  using namespace scan_fours;
  const FourCounts counts = CountsOf(area);
  QuadPlanes quads;
  LoadQuadPlanes(setup, kColors == raster_scan::kAreaCount ? area.colorCount : kColors,
                 kTexCoords == raster_scan::kAreaCount ? area.texCoordCount : kTexCoords, quads);
  // The covered pixels' columns and rows, a group of rows at a time (each row's run
  // stored as kNarrowWidth columns, of which the run's are kept), with up to three
  // left over from the group before at the front; and room for the four lanes read
  // past the last.
  alignas(32) int32_t xs[3 + kRunGroup * kNarrowWidth + kNarrowWidth];
  alignas(32) int32_t ys[3 + kRunGroup * kNarrowWidth + kNarrowWidth];
  const __m256i columnSteps = _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256d half = _mm256_set1_pd(0.5);
  uint32_t slot = m_pendingCount;
  uint32_t held = 0;
  NarrowRowCover cover(setup, area);
  // The rows from y, a group of them, and their pixels.
  const auto scanGroup = [&](int64_t y) KESTREL_AVX2_INLINE {
    const auto rows = static_cast<uint32_t>(std::min<int64_t>(kRunGroup, area.y1 - y + 1));
    for (uint32_t r = 0; r < rows; ++r) {
      const uint32_t covered = cover.NextRow();
      if (covered == 0) continue;
      const int32_t first = area.x0 + std::countr_zero(covered);
      const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(first), columnSteps);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + held), columns);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + held), _mm256_set1_epi32(static_cast<int32_t>(y + r)));
      held += static_cast<uint32_t>(std::popcount(covered));
    }
    // Whole fours while rows remain; after the last group, the rest too, the lanes
    // past the last pixel repeating it.
    const bool lastGroup = y + kRunGroup > area.y1;
    if (lastGroup && held > 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + held), _mm_set1_epi32(xs[held - 1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(ys + held), _mm_set1_epi32(ys[held - 1]));
    }
    uint32_t next = 0;
    while (held - next >= (lastGroup ? 1u : 4u)) {
      // Four lanes are worked and stored; only `count` of them are taken.
      const uint32_t count = std::min(std::min(4u, held - next), kFragmentBatch - slot);
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + next));
      const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + next));
      const SpreadLanes lanes{_mm256_add_pd(_mm256_cvtepi32_pd(x), half),
                              _mm256_add_pd(_mm256_cvtepi32_pd(row), half)};
      alignas(16) uint32_t depth[4];
      WorkFour<kColors, kTexCoords, kFlatDivisors>(quads, lanes, flat, counts, slot, depth);
      StorePixelsAt(m_pending + slot, x, row, _mm_load_si128(reinterpret_cast<const __m128i*>(depth)));
      slot += count;
      next += count;
      if (slot == kFragmentBatch) {
        m_pendingCount = slot;
        Flush();
        slot = 0;
      }
    }
    // Fewer than four are left; they go to the front for the next group.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(xs), _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + next)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(ys), _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + next)));
    held -= next;
  };
  // An area of one group, as most narrow triangles are, is scanned outside the loop
  // over groups: no edge function is kept past its rows then, so none is saved and
  // restored around the fours that follow them.
  if (area.y1 - area.y0 < static_cast<int32_t>(kRunGroup)) {
    scanGroup(area.y0);
  } else {
    for (int64_t y = area.y0; y <= area.y1; y += kRunGroup) scanGroup(y);
  }
  m_pendingCount = slot;
}

#else

template <uint32_t kColors, uint32_t kTexCoords, bool kFlatDivisors>
void FragmentShader::ScanRowsFours(const TriangleSetup&, const ScanArea&, const FlatDivisors&) {}  // never called: the host has no AVX2 (HostSimd.h)

#endif

}  // namespace kestrel::gx
