#pragma once
// The rasteriser: takes assembled triangles, segments and points in clip space, has
// them clipped (Clipper) and set up (TriangleSetup), and walks the covered pixels
// inside the scissor, handing each one as a Fragment to a FragmentSink: pixel
// position, 24-bit depth, the interpolated colour channels and texture coordinates,
// and the coordinates' screen-space derivatives from which TextureLod gives the level
// of detail the texture unit needs. The pipeline object behind the sink runs the
// texture unit, TEV and the pixel engine.
//
// Coverage: a pixel is covered when its centre is inside the snapped triangle, or on
// a top or left edge, so triangles that share an edge draw each pixel on it once.
// Colours and texture coordinates are interpolated perspective-correctly, depth
// linearly in screen space. GX.md in this folder records every decision.
//
// Threads: belongs to the GPU's thread; nothing is locked.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/Clipper.h"
#include "platform/gx/Color8.h"
#include "platform/gx/EmbeddedFrameBuffer.h"
#include "platform/gx/PrimitiveAssembler.h"
#include "platform/gx/TriangleSetup.h"

namespace kestrel::gx {

// Which triangles are not drawn, as the GPU numbers the modes. A front face runs
// clockwise on the screen. Lines and points are never culled.
enum class CullMode : uint8_t { NONE = 0, FRONT = 1, BACK = 2, ALL = 3 };

// The scissor rectangle, in frame-buffer pixels: pixels left <= x < left + width and
// top <= y < top + height may be drawn (and none at or past kScissorLimit).
struct Scissor {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 640;
  uint32_t height = 528;
};
inline constexpr uint32_t kScissorLimit = 1024;

// A texture coordinate at a pixel: (s, t) after the divide by q (0 to 1 covers the
// texture once) and its change per pixel to the right (x) and down (y).
struct FragmentTexCoord {
  float s = 0.0f;
  float t = 0.0f;
  float dsdx = 0.0f;
  float dtdx = 0.0f;
  float dsdy = 0.0f;
  float dtdy = 0.0f;
};

struct Fragment {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t depth = 0;  // 0 to kMaxDepth
  // Only the interpolated channels and coordinates are filled
  // (Rasteriser::SetInterpolatedCounts); the others are 0.
  Color8 colors[kRasterColors];
  FragmentTexCoord texCoords[kRasterTexCoords];
};

// Receives the rasteriser's fragments, in no promised order.
class FragmentSink {
 public:
  virtual void DrawFragment(const Fragment& fragment) = 0;

 protected:
  ~FragmentSink() = default;
};

// The pixels a set-up triangle may cover, inclusive, already cut to the scissor, and
// how many colour channels and texture coordinates its fragments carry.
struct ScanArea {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = -1;
  int32_t y1 = -1;
  uint32_t colorCount = 1;
  uint32_t texCoordCount = 0;
  // Whether the texture coordinates' derivatives are worked out (else they are 0).
  bool derivatives = true;
};

// Hands every covered pixel of `area` to `sink` as a Fragment, row by row. Each
// fragment's values depend only on the triangle and the pixel, so any split of the
// area (the pixel workers' tiles) gives the same fragments. `scratch` is the fragment
// filled and handed on; slots past the area's counts are cleared.
void ScanTriangle(const TriangleSetup& setup, const ScanArea& area, Fragment& scratch, FragmentSink& sink);

// The scan itself, for any sink type: a sink whose class is final gets its
// DrawFragment called directly (the fragment stages scan this way).
namespace raster_scan {
// A triangle's planes laid out for evaluating two at a time: colour components, 1/w
// with the first coordinate's q, and each coordinate's s and t; each coordinate's q
// (the first's is also in wq) and depth.
struct Planes {
  alignas(16) double colorA[4 * kRasterColors];
  alignas(16) double colorB[4 * kRasterColors];
  alignas(16) double colorC[4 * kRasterColors];
  double wqA[2], wqB[2], wqC[2];
  double stA[2 * kRasterTexCoords], stB[2 * kRasterTexCoords], stC[2 * kRasterTexCoords];
  double qA[kRasterTexCoords], qB[kRasterTexCoords], qC[kRasterTexCoords];
  double depthA, depthB, depthC;
};
void LoadPlanes(const TriangleSetup& setup, const ScanArea& area, Planes& out);

// What every plane adds along one row: b x py. A plane's value at (px, py) is
// (c + a px) + b py, summed in that order as AttributePlane::At sums it, so a row's
// products taken once give every pixel of the row the same bits.
struct RowPlanes {
  alignas(16) double colorBY[4 * kRasterColors];
  double wqBY[2];
  double stBY[2 * kRasterTexCoords];
  double qBY[kRasterTexCoords];
  double depthBY;
};
inline void LoadRow(const Planes& planes, const ScanArea& area, double py, RowPlanes& out) {
  for (uint32_t k = 0; k < 4 * area.colorCount; ++k) out.colorBY[k] = planes.colorB[k] * py;
  out.wqBY[0] = planes.wqB[0] * py;
  out.wqBY[1] = planes.wqB[1] * py;
  for (uint32_t k = 0; k < 2 * area.texCoordCount; ++k) out.stBY[k] = planes.stB[k] * py;
  for (uint32_t t = 0; t < area.texCoordCount; ++t) out.qBY[t] = planes.qB[t] * py;
  out.depthBY = planes.depthB * py;
}

namespace detail {

[[maybe_unused]] inline uint8_t RoundColor(double v) {
  if (!(v > 0.0)) return 0;  // NaN too
  if (v >= 254.5) return 255;
  // v + 0.5 is positive here, so truncation is floor (and cheaper than std::floor).
  return static_cast<uint8_t>(static_cast<int32_t>(v + 0.5));
}

// 1 / a and 1 / b, each correctly rounded (a zero or a NaN gives what the lone
// division gives; callers do not use such results).
inline void Reciprocals(double a, double b, double out[2]) {
#if defined(__SSE2__)
  _mm_storeu_pd(out, _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(b, a)));
#else
  out[0] = 1.0 / a;
  out[1] = 1.0 / b;
#endif
}

inline uint32_t RoundDepth(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= kMaxDepth - 0.5) return kMaxDepth;
  return static_cast<uint32_t>(static_cast<int32_t>(v + 0.5));  // positive: truncation is floor
}

// Colour channel `channel` at (px, py) on `row`: each component RoundColor(plane x w),
// the plane evaluated exactly as AttributePlane::At evaluates it, two lanes at a time.
inline Color8 ChannelAt(const Planes& planes, const RowPlanes& row, uint32_t channel, double px, double w) {
#if defined(__SSE2__)
  const __m128d x = _mm_set1_pd(px), scale = _mm_set1_pd(w);
  __m128i pairs[2];
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t k = 4 * channel + 2 * p;
    const __m128d across = _mm_add_pd(_mm_load_pd(planes.colorC + k), _mm_mul_pd(_mm_load_pd(planes.colorA + k), x));
    const __m128d value = _mm_add_pd(across, _mm_load_pd(row.colorBY + k));
    // max gives its second operand for a NaN: NaN and values at or below 0 give 0;
    // values from 254.5 on give 255.
    const __m128d bounded =
        _mm_min_pd(_mm_max_pd(_mm_mul_pd(value, scale), _mm_setzero_pd()), _mm_set1_pd(254.5));
    pairs[p] = _mm_cvttpd_epi32(_mm_add_pd(bounded, _mm_set1_pd(0.5)));
  }
  const __m128i words = _mm_unpacklo_epi64(pairs[0], pairs[1]);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
  const auto bits = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
          static_cast<uint8_t>(bits >> 24)};
#else
  uint8_t value[4];
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t i = 4 * channel + k;
    value[k] = RoundColor(((planes.colorC[i] + planes.colorA[i] * px) + row.colorBY[i]) * w);
  }
  return {value[0], value[1], value[2], value[3]};
#endif
}

// Two planes (lanes 0 and 1 of a and c, with the row's b py in `by`) at px, each as
// AttributePlane::At evaluates it.
inline void PairAt(const double* a, const double* c, const double* by, double px, double out[2]) {
#if defined(__SSE2__)
  _mm_storeu_pd(out, _mm_add_pd(_mm_add_pd(_mm_loadu_pd(c), _mm_mul_pd(_mm_loadu_pd(a), _mm_set1_pd(px))),
                                _mm_loadu_pd(by)));
#else
  out[0] = (c[0] + a[0] * px) + by[0];
  out[1] = (c[1] + a[1] * px) + by[1];
#endif
}

}  // namespace detail

// A count FillFragmentWith takes from the area.
inline constexpr uint32_t kAreaCount = ~0u;

// FillFragment with the colour and coordinate counts fixed (kAreaCount: the area's)
// and derivatives left out when kDerivatives is false, so that a caller drawing many
// fragments alike gets a loop without the tests.
template <uint32_t kColors, uint32_t kTexCoords, bool kDerivatives>
inline void FillFragmentWith(const TriangleSetup& setup, const Planes& planes, const RowPlanes& row,
                             const ScanArea& area, int32_t x, int32_t y, Fragment& f) {
  const uint32_t colorCount = kColors == kAreaCount ? area.colorCount : kColors;
  const uint32_t texCoordCount = kTexCoords == kAreaCount ? area.texCoordCount : kTexCoords;
  const bool derivatives = kDerivatives && area.derivatives;
  const double px = x + 0.5;
  f.x = static_cast<uint32_t>(x);
  f.y = static_cast<uint32_t>(y);
  f.depth = detail::RoundDepth((planes.depthC + planes.depthA * px) + row.depthBY);

  // Colours are (c / w) / (1 / w); w itself is always positive after clipping. The
  // first coordinate's q is divided into 1 together with 1 / w: the two quotients
  // are each rounded as a lone division would round them.
  double wq[2];
  detail::PairAt(planes.wqA, planes.wqC, row.wqBY, px, wq);
  const double invW = wq[0];
  const double q0 = wq[1];
  double reciprocals[2];
  detail::Reciprocals(invW, q0, reciprocals);
  const double w = invW > 0.0 ? reciprocals[0] : 0.0;
  for (uint32_t c = 0; c < colorCount; ++c) f.colors[c] = detail::ChannelAt(planes, row, c, px, w);

  for (uint32_t t = 0; t < texCoordCount; ++t) {
    // s / q = (s / w) / (q / w): both are planes, so w drops out of the divide. The
    // derivatives of a quotient of planes N / D are (N' - (N / D) D') / D.
    const double q = t == 0 ? q0 : (planes.qC[t] + planes.qA[t] * px) + row.qBY[t];
    FragmentTexCoord& out = f.texCoords[t];
    if (!(q != 0.0) || !std::isfinite(q)) {
      out = FragmentTexCoord{};
      continue;
    }
    const double invQ = t == 0 ? reciprocals[1] : 1.0 / q;
    double st[2];
    detail::PairAt(planes.stA + 2 * t, planes.stC + 2 * t, row.stBY + 2 * t, px, st);
    const double s = st[0] * invQ;
    const double tt = st[1] * invQ;
    out.s = static_cast<float>(s);
    out.t = static_cast<float>(tt);
    if (!derivatives) {
      out.dsdx = out.dsdy = out.dtdx = out.dtdy = 0.0f;
      continue;
    }
    const AttributePlane& ns = setup.attributes[kColorAttributes + 3 * t + 0];
    const AttributePlane& nt = setup.attributes[kColorAttributes + 3 * t + 1];
    const AttributePlane& nq = setup.attributes[kColorAttributes + 3 * t + 2];
    out.dsdx = static_cast<float>((ns.a - s * nq.a) * invQ);
    out.dsdy = static_cast<float>((ns.b - s * nq.b) * invQ);
    out.dtdx = static_cast<float>((nt.a - tt * nq.a) * invQ);
    out.dtdy = static_cast<float>((nt.b - tt * nq.b) * invQ);
  }
}

// Fills `f` for pixel (x, y) of `row`: position, depth, the area's colours and
// coordinates.
inline void FillFragment(const TriangleSetup& setup, const Planes& planes, const RowPlanes& row, const ScanArea& area,
                         int32_t x, int32_t y, Fragment& f) {
  FillFragmentWith<kAreaCount, kAreaCount, true>(setup, planes, row, area, x, y, f);
}

// The covered pixels of row y of `area`, first to last (none when last < first).
// Each edge function is linear along the row, so the covered pixels of a row are one
// run, from the first pixel every rising edge function has reached 0 to the last
// before a falling one drops below it: worked out per row, not per pixel.
inline void RowRun(const TriangleSetup& setup, const ScanArea& area, int64_t y, int64_t& first, int64_t& last) {
  constexpr int64_t kHalf = kSubpixelOne / 2;
  const int64_t centreY = y * kSubpixelOne + kHalf;
  const int64_t centreX = int64_t{area.x0} * kSubpixelOne + kHalf;
  first = area.x0;
  last = area.x1;
  for (int k = 0; k < 3 && first <= last; ++k) {
    const int64_t e = setup.edges[k].At(centreX, centreY);
    const int64_t step = -setup.edges[k].dy * kSubpixelOne;  // one pixel to the right
    if (step > 0) {
      if (e < 0) first = std::max(first, area.x0 + (-e + step - 1) / step);
    } else if (step < 0) {
      if (e < 0) last = first - 1;
      else last = std::min(last, area.x0 + e / -step);
    } else if (e < 0) {
      last = first - 1;
    }
  }
}

// RowRun's runs for the rows of `area` from its top down, each row's worked out from
// the row above's by integer steps: an edge function grows by the same amount every
// row, so each quotient RowRun divides out is kept as quotient and remainder and moved
// on by the quotient and remainder of that growth. The same runs as RowRun, without
// its divisions (a small triangle's rows are a few pixels each, and two divisions a
// row cost more than scanning them).
class RowRunSteps {
 public:
  RowRunSteps(const TriangleSetup& setup, const ScanArea& area) : m_x0(area.x0), m_x1(area.x1) {
    constexpr int64_t kHalf = kSubpixelOne / 2;
    const int64_t centreX = int64_t{area.x0} * kSubpixelOne + kHalf;
    const int64_t centreY = int64_t{area.y0} * kSubpixelOne + kHalf;
    for (int k = 0; k < 3; ++k) {
      const Edge& edge = setup.edges[k];
      const int64_t step = -edge.dy * kSubpixelOne;  // one pixel to the right
      EdgeSteps& steps = m_edges[k];
      steps.kind = step > 0 ? kRising : step < 0 ? kFalling : kLevel;
      // A level edge keeps its function itself (divided by 1).
      steps.divisor = step > 0 ? step : step < 0 ? -step : 1;
      FloorDivide(edge.At(centreX, centreY), steps.divisor, steps.quotient, steps.remainder);
      FloorDivide(edge.dx * kSubpixelOne, steps.divisor, steps.rowQuotient, steps.rowRemainder);
    }
  }

  // The next row's run, first to last (none when last < first), as RowRun gives it.
  void Next(int64_t& first, int64_t& last) {
    first = m_x0;
    last = m_x1;
    StepEdge(m_edges[0], first, last);
    StepEdge(m_edges[1], first, last);
    StepEdge(m_edges[2], first, last);
  }

  // The next `rows` rows' runs at once, as Next gives them (an empty run may come
  // with other bounds than Next's, still last < first), in one loop whose steps stay
  // in registers.
  void NextRows(uint32_t rows, int64_t* firsts, int64_t* lasts) {
    EdgeSteps a = m_edges[0], b = m_edges[1], c = m_edges[2];
    for (uint32_t i = 0; i < rows; ++i) {
      int64_t first = m_x0, last = m_x1;
      StepEdge(a, first, last);
      StepEdge(b, first, last);
      StepEdge(c, first, last);
      firsts[i] = first;
      lasts[i] = last;
    }
    m_edges[0] = a, m_edges[1] = b, m_edges[2] = c;
  }

 private:
  enum Kind : uint8_t { kRising, kFalling, kLevel };
  // An edge function at the row's first pixel centre, as quotient x divisor +
  // remainder (0 <= remainder < divisor), and its growth a row the same way.
  struct EdgeSteps {
    Kind kind;
    int64_t divisor, quotient, remainder, rowQuotient, rowRemainder;
  };
  // Narrows the run to the edge's side of this row and moves the edge to the next.
  void StepEdge(EdgeSteps& steps, int64_t& first, int64_t& last) const {
    // Rising: the first pixel whose function is at least 0 lies ceil(-e / step) =
    // -floor(e / step) to the right; falling: the last lies floor(e / -step) to it.
    if (steps.kind == kRising) {
      first = std::max(first, m_x0 - steps.quotient);
    } else if (steps.kind == kFalling) {
      last = std::min(last, m_x0 + steps.quotient);
    } else if (steps.quotient < 0) {
      last = m_x0 - 1;
    }
    // The carry out of the remainder is as likely as not from row to row: taken
    // without a branch.
    steps.remainder += steps.rowRemainder;
    const bool carry = steps.remainder >= steps.divisor;
    steps.remainder -= carry ? steps.divisor : 0;
    steps.quotient += steps.rowQuotient + (carry ? 1 : 0);
  }
  static void FloorDivide(int64_t n, int64_t d, int64_t& quotient, int64_t& remainder) {
    quotient = n / d;
    remainder = n % d;
    if (remainder < 0) {
      remainder += d;
      --quotient;
    }
  }

  int64_t m_x0, m_x1;
  EdgeSteps m_edges[3];
};
}  // namespace raster_scan

template <typename Sink>
void ScanTriangleTo(const TriangleSetup& setup, const ScanArea& area, Fragment& f, Sink& sink) {
  for (uint32_t c = area.colorCount; c < kRasterColors; ++c) f.colors[c] = Color8{};
  for (uint32_t t = area.texCoordCount; t < kRasterTexCoords; ++t) f.texCoords[t] = FragmentTexCoord{};
  raster_scan::Planes planes;
  raster_scan::LoadPlanes(setup, area, planes);
  raster_scan::RowPlanes row;
  raster_scan::RowRunSteps runs(setup, area);
  for (int64_t y = area.y0; y <= area.y1; ++y) {
    int64_t first, last;
    runs.Next(first, last);
    if (first > last) continue;
    raster_scan::LoadRow(planes, area, static_cast<double>(y) + 0.5, row);
    for (int64_t x = first; x <= last; ++x) {
      raster_scan::FillFragment(setup, planes, row, area, static_cast<int32_t>(x), static_cast<int32_t>(y), f);
      sink.DrawFragment(f);
    }
  }
}

// What a triangle's set-up and scan need besides its window vertices, as the
// rasteriser's settings stood when it was given: the scissor (as the pixels it
// allows, in `bounds`' x0 to y1, with the counts and whether derivatives are
// worked out), how many attributes have planes, and co-planar mode's depth plane.
struct RasterParams {
  ScanArea bounds;
  uint32_t attributeCount = 0;
  bool replaceDepth = false;
  AttributePlane depth;
};

// Sets up the triangle (SetUpTriangle), takes co-planar mode's depth plane, and cuts
// its pixel box to the scissor. False when nothing is left to draw.
bool SetUpForScan(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
                  TriangleSetup& setup, ScanArea& area);

// Takes triangles, culled and clipped, in place of setting them up and scanning them
// (the pixel workers set up and scan the triangles of their tiles). Triangles come in
// drawing order; only the first params.attributeCount attributes of a vertex matter.
class TriangleSink {
 public:
  virtual void Triangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                        const RasterParams& params) = 0;

 protected:
  ~TriangleSink() = default;
};

// The level of detail for a texture of width x height texels at level 0:
// log2 of the longer of the two texel-space steps of one pixel (right and down),
// within +-kLodLimit; no change at all gives -kLodLimit.
inline constexpr float kLodLimit = 32.0f;
float TextureLod(const FragmentTexCoord& coordinate, uint32_t width, uint32_t height);
// log2 from +, -, x, / and the exact binary exponent, so that levels of detail do not
// depend on the host's maths library. x must be positive and finite.
double Log2Exact(double x);

// The rasteriser's settings for one primitive, co-planar mode apart (it depends on the
// triangles before); the defaults are the rasteriser's power-on settings.
struct RasterSettings {
  Viewport viewport;
  Scissor scissor;
  CullMode cull = CullMode::NONE;
  uint32_t colors = 1;
  uint32_t texCoords = 0;
  bool derivatives = true;
};

// The triangle co-planar mode takes its depth plane from: clip-space positions (the
// other attributes unused) and the viewport it was drawn with.
struct ReferenceTriangle {
  ClipSpaceVertex corners[3];
  Viewport viewport;
};

class Rasteriser final : public PrimitiveSink {
 public:
  // `sink` must outlive the rasteriser. Power-on: viewport 0, 0, 640 x 528, depth 0 to
  // 1; scissor the same rectangle; no culling; lines and points 1 pixel; co-planar
  // off; one colour channel and no texture coordinates interpolated.
  explicit Rasteriser(FragmentSink& sink) : m_sink(sink) {}
  Rasteriser(const Rasteriser&) = delete;
  Rasteriser& operator=(const Rasteriser&) = delete;

  // Every setting below at once (through the setters' checks).
  void SetSettings(const RasterSettings& settings);
  void SetViewport(const Viewport& viewport) { m_settings.viewport = viewport; }
  const Viewport& GetViewport() const { return m_settings.viewport; }
  void SetScissor(const Scissor& scissor) { m_settings.scissor = scissor; }
  // False, mode kept, for a value that is not a CullMode.
  bool SetCullMode(CullMode mode);
  // Widths in pixels (the GX calls give sixths of a pixel). 0 or less draws nothing.
  void SetLineWidth(float pixels) { m_lineWidth = pixels; }
  void SetPointSize(float pixels) { m_pointSize = pixels; }
  // Co-planar mode: while it is on, every fragment takes its depth from the reference
  // plane, the depth plane of the last triangle with every w above 0 given while it
  // was off (culled and clipped triangles included), taken when the mode goes on.
  void SetCoPlanar(bool enable);
  bool CoPlanar() const { return m_coPlanar; }
  // The reference triangle as recorded so far (null: none recorded), and setting it, for a
  // rasteriser that takes over from others which drew the triangles before (the pixel
  // workers assemble primitives outside co-planar mode; null forgets it).
  const ReferenceTriangle* LastReferenceTriangle() const {
    return m_hasReferenceTriangle ? &m_reference : nullptr;
  }
  void SetReferenceTriangle(const ReferenceTriangle* triangle);
  // How many colour channels (0 to 2) and texture coordinates (0 to 8) are
  // interpolated; larger values are cut to those.
  void SetInterpolatedCounts(uint32_t colors, uint32_t texCoords);

  // Whether fragments carry their texture coordinates' derivatives (power-on yes); the
  // pipeline leaves them out when no texture it samples needs a level of detail.
  void SetDerivativesNeeded(bool needed) { m_settings.derivatives = needed; }

  // With a triangle sink, triangles go there instead of being set up and scanned
  // (null: scanned here, to the fragment sink).
  void SetTriangleSink(TriangleSink* sink) { m_triangleSink = sink; }

  void DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) override;
  void DrawLine(const ClipVertex& a, const ClipVertex& b) override;
  void DrawPoint(const ClipVertex& p) override;

  // Draws a primitive of the transform unit's vertices as a PrimitiveAssembler over
  // this rasteriser draws it, the same triangles, segments and points in the same
  // order. For triangle types each vertex inside the view volume goes to window
  // coordinates once, for all the triangles it is a corner of (an inner vertex of a
  // strip is a corner of three); a triangle with a corner outside is clipped as
  // DrawTriangle clips it.
  void DrawPrimitive(PrimitiveType type, const ClipVertex* vertices, uint32_t count);

 private:
  void RecordReferenceTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
  // Clips the triangle and writes what is left to m_window; the number of window
  // vertices, 0 when nothing is drawn.
  uint32_t ClipToWindow(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c);
  // Converts the draw's vertices that lie inside the view volume with w above 0 to
  // window coordinates, marking which did.
  void VerticesToWindow(const ClipVertex* vertices, uint32_t count);
  // DrawTriangle, the reference triangle apart, for a triangle whose corners
  // VerticesToWindow converted; `params` as TriangleParams gives them.
  void DrawConvertedTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                             const RasterParams& params);
  // Whether the cull mode keeps a polygon whose doubled signed area is `area2`.
  bool FacingKept(double area2) const;
  void RasteriseTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c);
  void RasteriseTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                         const RasterParams& params);
  // What set-up and scan take from the settings, the same for every triangle until a
  // setting changes.
  RasterParams TriangleParams() const;
  void RasteriseQuad(const WindowVertex corners[4]);
  uint32_t AttributeCount() const;

  FragmentSink& m_sink;
  TriangleSink* m_triangleSink = nullptr;
  RasterSettings m_settings;
  float m_lineWidth = 1.0f;
  float m_pointSize = 1.0f;
  bool m_coPlanar = false;
  // The last triangle given while co-planar mode was off (clip-space positions) and
  // the viewport it was drawn with; its depth plane becomes the reference plane.
  bool m_hasReferenceTriangle = false;
  ReferenceTriangle m_reference;
  bool m_hasReferencePlane = false;
  AttributePlane m_referencePlane;
  Fragment m_fragment;  // reused; slots past the counts stay 0
  ClippedPolygon m_polygon;
  WindowVertex m_window[kMaxClippedVertices];
  TriangleSetup m_setup;
  // DrawPrimitive's vertices in window coordinates, and whether each was converted
  // (1) or must be clipped (0); only the converted ones' entries are meaningful.
  std::vector<WindowVertex> m_vertexWindows;
  std::vector<uint8_t> m_vertexConverted;
  // Lines and points of DrawPrimitive.
  PrimitiveAssembler m_assembler{*this};
};

}  // namespace kestrel::gx
