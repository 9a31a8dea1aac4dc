#include "platform/gx/TriangleSetup.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/gx/HostSimd.h"

namespace kestrel::gx {

namespace {

Edge MakeEdge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Edge edge;
  edge.x0 = x0;
  edge.y0 = y0;
  edge.dx = static_cast<int64_t>(x1) - x0;
  edge.dy = static_cast<int64_t>(y1) - y0;
  // With the vertices clockwise on the screen, a top edge runs right along a row and a
  // left edge runs up; pixel centres exactly on those belong to this triangle.
  const bool topLeft = edge.dy < 0 || (edge.dy == 0 && edge.dx > 0);
  edge.bias = topLeft ? 0 : -1;
  return edge;
}

}  // namespace

AttributePlane PlaneThrough(const double x[3], const double y[3], double v0, double v1, double v2, double det) {
  const double dx1 = x[1] - x[0];
  const double dy1 = y[1] - y[0];
  const double dx2 = x[2] - x[0];
  const double dy2 = y[2] - y[0];
  const double dv1 = v1 - v0;
  const double dv2 = v2 - v0;
  AttributePlane plane;
  plane.a = (dv1 * dy2 - dv2 * dy1) / det;
  plane.b = (dv2 * dx1 - dv1 * dx2) / det;
  plane.c = v0 - plane.a * x[0] - plane.b * y[0];
  return plane;
}

#if defined(__SSE2__)
namespace {

// PlaneThrough for two value triples at once, lane k of v0, v1, v2 giving out[k]: each
// lane takes PlaneThrough's operations in its order, so the same bits.
void PlanePairThrough(const double x[3], const double y[3], __m128d v0, __m128d v1, __m128d v2, double det,
                      AttributePlane out[2]) {
  const __m128d dx1 = _mm_set1_pd(x[1] - x[0]);
  const __m128d dy1 = _mm_set1_pd(y[1] - y[0]);
  const __m128d dx2 = _mm_set1_pd(x[2] - x[0]);
  const __m128d dy2 = _mm_set1_pd(y[2] - y[0]);
  const __m128d divisor = _mm_set1_pd(det);
  const __m128d dv1 = _mm_sub_pd(v1, v0);
  const __m128d dv2 = _mm_sub_pd(v2, v0);
  const __m128d a = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(dv1, dy2), _mm_mul_pd(dv2, dy1)), divisor);
  const __m128d b = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(dv2, dx1), _mm_mul_pd(dv1, dx2)), divisor);
  const __m128d c = _mm_sub_pd(_mm_sub_pd(v0, _mm_mul_pd(a, _mm_set1_pd(x[0]))), _mm_mul_pd(b, _mm_set1_pd(y[0])));
  _mm_storel_pd(&out[0].a, a);
  _mm_storeh_pd(&out[1].a, a);
  _mm_storel_pd(&out[0].b, b);
  _mm_storeh_pd(&out[1].b, b);
  _mm_storel_pd(&out[0].c, c);
  _mm_storeh_pd(&out[1].c, c);
}

// Attributes k and k + 1 of a vertex, each times the vertex's 1 / w.
__m128d WeightedPair(const WindowVertex& v, uint32_t k) {
  return _mm_mul_pd(_mm_set_pd(v.attributes[k + 1], v.attributes[k]), _mm_set1_pd(v.invW));
}

}  // namespace
#endif

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// SnapPairToSubpixel's steps for two corners at once, x and y of each side by side;
// the results in the same order.
KESTREL_AVX2 __m128i SnapFour(__m256d v) {
  const __m256d scaled = _mm256_add_pd(_mm256_mul_pd(v, _mm256_set1_pd(kSubpixelOne)), _mm256_set1_pd(0.5));
  const __m256d limit = _mm256_set1_pd(kMaxSnappedCoordinate);
  const __m256d bounded = _mm256_min_pd(_mm256_max_pd(scaled, _mm256_sub_pd(_mm256_setzero_pd(), limit)), limit);
  const __m128i truncated = _mm256_cvttpd_epi32(bounded);
  // 64-bit masks narrowed to 32-bit lanes.
  const auto narrow = [](__m256d mask) KESTREL_AVX2 {
    const __m256 lanes = _mm256_castpd_ps(mask);
    return _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(lanes), _mm256_extractf128_ps(lanes, 1),
                                           _MM_SHUFFLE(2, 0, 2, 0)));
  };
  const __m128i up = narrow(_mm256_cmp_pd(_mm256_cvtepi32_pd(truncated), bounded, _CMP_GT_OQ));
  const __m128i nan = narrow(_mm256_cmp_pd(v, v, _CMP_UNORD_Q));
  return _mm_andnot_si128(nan, _mm_add_epi32(truncated, up));
}

static_assert(offsetof(WindowVertex, y) == offsetof(WindowVertex, x) + sizeof(double),
              "a window vertex's x and y are loaded together");
static_assert(offsetof(WindowVertex, invW) == offsetof(WindowVertex, depth) + sizeof(double),
              "a window vertex's depth and 1/w are loaded together");

// Every corner snapped as SnapPairToSubpixel snaps it (call only where HostHasAvx2()),
// into lanes 0 to 2 of sx and sy (lane 3 repeats the last corner).
KESTREL_AVX2 void SnapCornersFours(const WindowVertex* const v[3], int32_t sx[4], int32_t sy[4]) {
  const __m128i first = SnapFour(_mm256_set_m128d(_mm_loadu_pd(&v[1]->x), _mm_loadu_pd(&v[0]->x)));
  const __m128i last = SnapFour(_mm256_broadcast_pd(reinterpret_cast<const __m128d*>(&v[2]->x)));
  const __m128 firstLanes = _mm_castsi128_ps(first), lastLanes = _mm_castsi128_ps(last);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sx),
                   _mm_castps_si128(_mm_shuffle_ps(firstLanes, lastLanes, _MM_SHUFFLE(2, 0, 2, 0))));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(sy),
                   _mm_castps_si128(_mm_shuffle_ps(firstLanes, lastLanes, _MM_SHUFFLE(3, 1, 3, 1))));
}

// SnappedPixelBox of corners snapped by SnapCornersFours (lane 3 repeats a corner, so
// the four lanes' bounds are the three corners').
KESTREL_AVX2 PixelBox SnappedPixelBoxFours(const int32_t sx[4], const int32_t sy[4]) {
  const __m128i xs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sx));
  const __m128i ys = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sy));
  // Lanes x, x, y, y paired with their neighbours: the least and the most of each
  // after two steps, in lanes 0 (least x), 1 (most x), 2 (least y), 3 (most y).
  const __m128i pairs = _mm_unpacklo_epi64(xs, ys);       // x0 x1 y0 y1
  const __m128i rests = _mm_unpackhi_epi64(xs, ys);       // x2 x3 y2 y3
  const __m128i low = _mm_min_epi32(pairs, rests);
  const __m128i high = _mm_max_epi32(pairs, rests);
  const __m128i least = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i most = _mm_max_epi32(high, _mm_shuffle_epi32(high, _MM_SHUFFLE(2, 3, 0, 1)));
  // least x, most x, least y, most y; arithmetic shifts round towards minus infinity.
  const __m128i bounds = _mm_srai_epi32(_mm_blend_epi16(least, most, 0xCC), kSubpixelBits);
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bounds);
  PixelBox box;
  box.minX = lanes[0], box.maxX = lanes[1], box.minY = lanes[2], box.maxY = lanes[3];
  return box;
}

static_assert(offsetof(AttributePlane, b) == offsetof(AttributePlane, a) + sizeof(double),
              "a plane's a and b are stored together");
static_assert(kColorAttributes % 4 == 0 && kVertexAttributes % 4 == 0,
              "the colour and coordinate ranges are whole four-value steps of the attribute array");

// PlaneThrough's operations, lane for lane, for four value triples.
struct PlaneLanes {
  __m256d a, b, c;
};
struct PlaneCorners {
  __m256d dx1, dy1, dx2, dy2, x0, y0, divisor;
};
KESTREL_AVX2 inline PlaneLanes PlanesThrough(const PlaneCorners& k, __m256d v0, __m256d v1, __m256d v2) {
  const __m256d dv1 = _mm256_sub_pd(v1, v0);
  const __m256d dv2 = _mm256_sub_pd(v2, v0);
  PlaneLanes p;
  p.a = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(dv1, k.dy2), _mm256_mul_pd(dv2, k.dy1)), k.divisor);
  p.b = _mm256_div_pd(_mm256_sub_pd(_mm256_mul_pd(dv2, k.dx1), _mm256_mul_pd(dv1, k.dx2)), k.divisor);
  p.c = _mm256_sub_pd(_mm256_sub_pd(v0, _mm256_mul_pd(p.a, k.x0)), _mm256_mul_pd(p.b, k.y0));
  return p;
}

// The depth, 1/w and attribute planes of a triangle snapped to (sx, sy) with corners
// v, made four at a time in 256-bit lanes (call only where HostHasAvx2()): each lane
// takes PlaneThrough's operations in its order, so the same bits. Attribute planes are
// made for [first, end) of each range; a range starts at a multiple of four and ends
// inside the attribute array, so its four-value loads stay inside it, and the planes
// of lanes past its end are worked out but not stored.
KESTREL_AVX2 void PlanesFours(const int32_t sx[4], const int32_t sy[4], const WindowVertex* const v[3],
                              const uint32_t ranges[2][2], TriangleSetup& out) {
  // Sixteenths to pixels: a power-of-two scale, exact as the division by 16 is.
  const __m256d scale = _mm256_set1_pd(1.0 / kSubpixelOne);
  alignas(32) double x[4], y[4];
  _mm256_store_pd(x, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sx))), scale));
  _mm256_store_pd(y, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sy))), scale));
  const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  const PlaneCorners corners{_mm256_set1_pd(x[1] - x[0]), _mm256_set1_pd(y[1] - y[0]), _mm256_set1_pd(x[2] - x[0]),
                             _mm256_set1_pd(y[2] - y[0]), _mm256_set1_pd(x[0]),        _mm256_set1_pd(y[0]),
                             _mm256_set1_pd(det)};
  // Depth in lane 0, 1/w in lane 1.
  const auto depthAndInvW = [&](int i) KESTREL_AVX2 {
    return _mm256_castpd128_pd256(_mm_loadu_pd(&v[i]->depth));
  };
  const PlaneLanes unweighted = PlanesThrough(corners, depthAndInvW(0), depthAndInvW(1), depthAndInvW(2));
  const __m128d lowA = _mm256_castpd256_pd128(unweighted.a), lowB = _mm256_castpd256_pd128(unweighted.b);
  const __m128d lowC = _mm256_castpd256_pd128(unweighted.c);
  _mm_storeu_pd(&out.depth.a, _mm_unpacklo_pd(lowA, lowB));
  _mm_storel_pd(&out.depth.c, lowC);
  _mm_storeu_pd(&out.invW.a, _mm_unpackhi_pd(lowA, lowB));
  _mm_storeh_pd(&out.invW.c, lowC);

  const __m256d invW0 = _mm256_set1_pd(v[0]->invW);
  const __m256d invW1 = _mm256_set1_pd(v[1]->invW);
  const __m256d invW2 = _mm256_set1_pd(v[2]->invW);
  for (int r = 0; r < 2; ++r) {
    for (uint32_t k = ranges[r][0]; k < ranges[r][1]; k += 4) {
      const __m256d w0 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(v[0]->attributes + k)), invW0);
      const __m256d w1 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(v[1]->attributes + k)), invW1);
      const __m256d w2 = _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(v[2]->attributes + k)), invW2);
      const PlaneLanes p = PlanesThrough(corners, w0, w1, w2);
      // Each plane's a and b side by side: lanes 0 and 2 in the first, 1 and 3 in the second.
      const __m256d evenAB = _mm256_unpacklo_pd(p.a, p.b);
      const __m256d oddAB = _mm256_unpackhi_pd(p.a, p.b);
      const __m128d firstC = _mm256_castpd256_pd128(p.c);
      const uint32_t count = std::min(4u, ranges[r][1] - k);
      AttributePlane* planes = out.attributes + k;
      _mm_storeu_pd(&planes[0].a, _mm256_castpd256_pd128(evenAB));
      _mm_storel_pd(&planes[0].c, firstC);
      if (count < 2) continue;
      _mm_storeu_pd(&planes[1].a, _mm256_castpd256_pd128(oddAB));
      _mm_storeh_pd(&planes[1].c, firstC);
      if (count < 3) continue;
      const __m128d secondC = _mm256_extractf128_pd(p.c, 1);
      _mm_storeu_pd(&planes[2].a, _mm256_extractf128_pd(evenAB, 1));
      _mm_storel_pd(&planes[2].c, secondC);
      if (count < 4) continue;
      _mm_storeu_pd(&planes[3].a, _mm256_extractf128_pd(oddAB, 1));
      _mm_storeh_pd(&planes[3].c, secondC);
    }
  }
}

}  // namespace
#endif

int32_t SnapToSubpixel(double v) {
  if (std::isnan(v)) return 0;
  // floor(scaled) saturated: floor(s) >= max exactly when s >= max, and
  // floor(s) <= -max exactly when s < 1 - max (max is a whole number).
  const double scaled = v * kSubpixelOne + 0.5;
  if (scaled >= kMaxSnappedCoordinate) return kMaxSnappedCoordinate;
  if (scaled < 1.0 - kMaxSnappedCoordinate) return -kMaxSnappedCoordinate;
  // |scaled| < 2^26: truncation towards zero is defined; negative values with a
  // fraction step down one to the floor.
  const auto truncated = static_cast<int32_t>(scaled);
  return static_cast<double>(truncated) > scaled ? truncated - 1 : truncated;
}

void SnapPairToSubpixel(double x, double y, int32_t& sx, int32_t& sy) {
#if defined(__SSE2__)
  // SnapToSubpixel's steps in two lanes: scaled to sixteenths plus a half, then the
  // floor. Bounding to +-2^26 first gives the saturated results (the floor of a value
  // from -2^26 to just below 1 - 2^26 is -2^26) and keeps truncation defined; a NaN
  // gives 0.
  const __m128d v = _mm_set_pd(y, x);
  const __m128d scaled = _mm_add_pd(_mm_mul_pd(v, _mm_set1_pd(kSubpixelOne)), _mm_set1_pd(0.5));
  const __m128d limit = _mm_set1_pd(kMaxSnappedCoordinate);
  const __m128d bounded = _mm_min_pd(_mm_max_pd(scaled, _mm_sub_pd(_mm_setzero_pd(), limit)), limit);
  const __m128i truncated = _mm_cvttpd_epi32(bounded);
  // Lanes where truncation went up (negative values with a fraction), and NaN lanes,
  // as 32-bit lanes 0 and 1.
  const __m128i up = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(_mm_cvtepi32_pd(truncated), bounded)),
                                       _MM_SHUFFLE(2, 0, 2, 0));
  const __m128i nan = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpunord_pd(v, v)), _MM_SHUFFLE(2, 0, 2, 0));
  const __m128i snapped = _mm_andnot_si128(nan, _mm_add_epi32(truncated, up));
  sx = _mm_cvtsi128_si32(snapped);
  sy = _mm_cvtsi128_si32(_mm_shuffle_epi32(snapped, _MM_SHUFFLE(1, 1, 1, 1)));
#else
  sx = SnapToSubpixel(x);
  sy = SnapToSubpixel(y);
#endif
}

PixelBox SnappedPixelBox(const int32_t sx[3], const int32_t sy[3]) {
  // Arithmetic shifts round towards minus infinity, so the box holds every pixel
  // whose centre can be inside.
  PixelBox box;
  box.minX = std::min({sx[0], sx[1], sx[2]}) >> kSubpixelBits;
  box.maxX = std::max({sx[0], sx[1], sx[2]}) >> kSubpixelBits;
  box.minY = std::min({sy[0], sy[1], sy[2]}) >> kSubpixelBits;
  box.maxY = std::max({sy[0], sy[1], sy[2]}) >> kSubpixelBits;
  return box;
}

double SignedArea2(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c) {
  return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

bool SetUpTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, uint32_t attributeCount,
                   TriangleSetup& out, uint32_t drawnColors) {
  const WindowVertex* v[3] = {&a, &b, &c};
  [[maybe_unused]] const bool wide = HostHasAvx2();
  int32_t sx[4];  // lane 3 is the AVX2 snap's spare
  int32_t sy[4];
#if defined(__x86_64__) && defined(__GNUC__)
  if (wide) {
    SnapCornersFours(v, sx, sy);
  } else
#endif
  {
    for (int i = 0; i < 3; ++i) SnapPairToSubpixel(v[i]->x, v[i]->y, sx[i], sy[i]);
  }
  const int64_t area2 = (static_cast<int64_t>(sx[1]) - sx[0]) * (static_cast<int64_t>(sy[2]) - sy[0]) -
                        (static_cast<int64_t>(sx[2]) - sx[0]) * (static_cast<int64_t>(sy[1]) - sy[0]);
  if (area2 == 0) return false;
  if (area2 < 0) {  // walk every triangle clockwise; culling has already looked at the winding
    std::swap(v[1], v[2]);
    std::swap(sx[1], sx[2]);
    std::swap(sy[1], sy[2]);
  }

  out.edges[0] = MakeEdge(sx[0], sy[0], sx[1], sy[1]);
  out.edges[1] = MakeEdge(sx[1], sy[1], sx[2], sy[2]);
  out.edges[2] = MakeEdge(sx[2], sy[2], sx[0], sy[0]);
#if defined(__x86_64__) && defined(__GNUC__)
  const PixelBox box = wide ? SnappedPixelBoxFours(sx, sy) : SnappedPixelBox(sx, sy);
#else
  const PixelBox box = SnappedPixelBox(sx, sy);
#endif
  out.minX = box.minX, out.maxX = box.maxX, out.minY = box.minY, out.maxY = box.maxY;

  out.attributeCount = std::min(attributeCount, kVertexAttributes);
  // The drawn channels' colour attributes, then the coordinates after every colour slot.
  const uint32_t colorEnd = std::min({4 * drawnColors, kColorAttributes, out.attributeCount});
  const uint32_t ranges[2][2] = {{0, colorEnd}, {kColorAttributes, out.attributeCount}};
  // Planes use the snapped positions, so values follow what is actually covered.
#if defined(__x86_64__) && defined(__GNUC__)
  if (wide) {
    PlanesFours(sx, sy, v, ranges, out);
    return true;
  }
#endif
  double x[3];
  double y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = static_cast<double>(sx[i]) / kSubpixelOne;
    y[i] = static_cast<double>(sy[i]) / kSubpixelOne;
  }
  const double det = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
#if defined(__SSE2__)
  // Two planes at a time, the same bits as one at a time.
  AttributePlane pair[2];
  PlanePairThrough(x, y, _mm_set_pd(v[0]->invW, v[0]->depth), _mm_set_pd(v[1]->invW, v[1]->depth),
                   _mm_set_pd(v[2]->invW, v[2]->depth), det, pair);
  out.depth = pair[0];
  out.invW = pair[1];
#else
  out.depth = PlaneThrough(x, y, v[0]->depth, v[1]->depth, v[2]->depth, det);
  out.invW = PlaneThrough(x, y, v[0]->invW, v[1]->invW, v[2]->invW, det);
#endif
  for (const auto& range : ranges) {
    uint32_t k = range[0];
#if defined(__SSE2__)
    for (; k + 1 < range[1]; k += 2) {
      PlanePairThrough(x, y, WeightedPair(*v[0], k), WeightedPair(*v[1], k), WeightedPair(*v[2], k), det,
                       out.attributes + k);
    }
#endif
    for (; k < range[1]; ++k) {
      out.attributes[k] = PlaneThrough(x, y, v[0]->attributes[k] * v[0]->invW, v[1]->attributes[k] * v[1]->invW,
                                       v[2]->attributes[k] * v[2]->invW, det);
    }
  }
  return true;
}

bool DepthPlaneThrough(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, AttributePlane& out) {
  const double x[3] = {a.x, b.x, c.x};
  const double y[3] = {a.y, b.y, c.y};
  const double det = SignedArea2(a, b, c);
  if (!(det != 0.0) || !std::isfinite(det)) return false;
  out = PlaneThrough(x, y, a.depth, b.depth, c.depth, det);
  return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c);
}

bool LineQuad(const WindowVertex& a, const WindowVertex& b, double width, WindowVertex corners[4]) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  if (!(width > 0.0) || (dx == 0.0 && dy == 0.0)) return false;
  const double half = 0.5 * width;
  const bool xMajor = std::fabs(dx) >= std::fabs(dy);
  const double offsetX = xMajor ? 0.0 : half;
  const double offsetY = xMajor ? half : 0.0;
  corners[0] = a;
  corners[1] = b;
  corners[2] = b;
  corners[3] = a;
  corners[0].x -= offsetX;
  corners[0].y -= offsetY;
  corners[1].x -= offsetX;
  corners[1].y -= offsetY;
  corners[2].x += offsetX;
  corners[2].y += offsetY;
  corners[3].x += offsetX;
  corners[3].y += offsetY;
  return true;
}

bool PointQuad(const WindowVertex& p, double size, WindowVertex corners[4]) {
  if (!(size > 0.0)) return false;
  const double half = 0.5 * size;
  const double dx[4] = {-half, half, half, -half};
  const double dy[4] = {-half, -half, half, half};
  for (int i = 0; i < 4; ++i) {
    corners[i] = p;
    corners[i].x += dx[i];
    corners[i].y += dy[i];
  }
  return true;
}

}  // namespace kestrel::gx
