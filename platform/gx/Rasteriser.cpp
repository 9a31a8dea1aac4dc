#include "platform/gx/Rasteriser.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/EmbeddedFrameBuffer.h"

namespace kestrel::gx {

namespace {

[[maybe_unused]] uint8_t RoundColor(double v) {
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

uint32_t RoundDepth(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= kMaxDepth - 0.5) return kMaxDepth;
  return static_cast<uint32_t>(static_cast<int32_t>(v + 0.5));  // positive: truncation is floor
}

}  // namespace

double Log2Exact(double x) {
  int exponent = 0;
  double mantissa = std::frexp(x, &exponent);  // exact: x = mantissa 2^exponent, mantissa in [0.5, 1)
  if (mantissa < 0.70710678118654752) {
    mantissa *= 2.0;
    exponent -= 1;
  }
  // ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| <= 0.172: ten odd terms are exact
  // to well below a 1/256 level.
  const double z = (mantissa - 1.0) / (mantissa + 1.0);
  const double z2 = z * z;
  double term = z;
  double sum = 0.0;
  for (int k = 1; k <= 19; k += 2) {
    sum += term / k;
    term *= z2;
  }
  return exponent + 2.0 * sum / 0.69314718055994531;
}

float TextureLod(const FragmentTexCoord& c, uint32_t width, uint32_t height) {
  const double w = width;
  const double h = height;
  const double sx = c.dsdx * w;
  const double tx = c.dtdx * h;
  const double sy = c.dsdy * w;
  const double ty = c.dtdy * h;
  const double stepSquared = std::max(sx * sx + tx * tx, sy * sy + ty * ty);
  if (!(stepSquared > 0.0)) return -kLodLimit;
  if (!std::isfinite(stepSquared)) return kLodLimit;
  const double lod = 0.5 * Log2Exact(stepSquared);
  return static_cast<float>(std::clamp(lod, -static_cast<double>(kLodLimit), static_cast<double>(kLodLimit)));
}

bool Rasteriser::SetCullMode(CullMode mode) {
  if (static_cast<uint8_t>(mode) > static_cast<uint8_t>(CullMode::ALL)) return false;
  m_settings.cull = mode;
  return true;
}

void Rasteriser::SetInterpolatedCounts(uint32_t colors, uint32_t texCoords) {
  m_settings.colors = std::min(colors, kRasterColors);
  m_settings.texCoords = std::min(texCoords, kRasterTexCoords);
  m_fragment = Fragment{};
}

uint32_t Rasteriser::AttributeCount() const {
  // Attributes are laid out colours first, so coordinates need every colour slot.
  if (m_settings.texCoords > 0) return kColorAttributes + 3 * m_settings.texCoords;
  return 4 * m_settings.colors;
}

void Rasteriser::RecordReferenceTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  // Only positions are kept (the plane is worked out when co-planar mode goes on), and
  // only while the divide by w means something at every corner.
  const ClipVertex* corners[3] = {&a, &b, &c};
  for (const ClipVertex* corner : corners) {
    if (!(corner->position[3] > 0.0f)) return;
  }
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k) m_reference.corners[i].position[k] = corners[i]->position[k];
  }
  m_reference.viewport = m_settings.viewport;
  m_hasReferenceTriangle = true;
}

void Rasteriser::SetReferenceTriangle(const ReferenceTriangle* triangle) {
  m_hasReferenceTriangle = triangle != nullptr;
  if (triangle != nullptr) m_reference = *triangle;
}

void Rasteriser::SetSettings(const RasterSettings& settings) {
  SetViewport(settings.viewport);
  SetScissor(settings.scissor);
  SetCullMode(settings.cull);
  SetInterpolatedCounts(settings.colors, settings.texCoords);
  SetDerivativesNeeded(settings.derivatives);
}

void Rasteriser::SetCoPlanar(bool enable) {
  if (enable && !m_coPlanar) {
    // The plane of the whole triangle, wherever it lies; none when it has no area.
    m_hasReferencePlane =
        m_hasReferenceTriangle && DepthPlaneThrough(ToWindow(m_reference.corners[0], m_reference.viewport),
                                                    ToWindow(m_reference.corners[1], m_reference.viewport),
                                                    ToWindow(m_reference.corners[2], m_reference.viewport),
                                                    m_referencePlane);
  }
  m_coPlanar = enable;
}

void Rasteriser::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  const ClipSpaceVertex ca = ToClipSpaceVertex(a);
  const ClipSpaceVertex cb = ToClipSpaceVertex(b);
  const ClipSpaceVertex cc = ToClipSpaceVertex(c);
  if (!HasFinitePosition(ca) || !HasFinitePosition(cb) || !HasFinitePosition(cc)) return;
  if (!m_coPlanar) RecordReferenceTriangle(a, b, c);
  if (m_settings.cull == CullMode::ALL) return;

  // The polygon and its window vertices are members, so that no triangle pays for
  // constructing them; every slot read is written first.
  ClippedPolygon& polygon = m_polygon;
  ClipTriangle(ca, cb, cc, polygon);
  if (polygon.count < 3) return;
  WindowVertex* window = m_window;
  for (uint32_t i = 0; i < polygon.count; ++i) {
    // Only a projection that puts the eye inside the view volume leaves w <= 0 here.
    if (!(polygon.vertices[i].position[3] > 0.0f)) return;
    window[i] = ToWindow(polygon.vertices[i], m_settings.viewport);
  }

  // Facing from the whole clipped polygon, so that every piece of it agrees.
  double area2 = 0.0;
  for (uint32_t i = 1; i + 1 < polygon.count; ++i) area2 += SignedArea2(window[0], window[i], window[i + 1]);
  if (!(area2 != 0.0)) return;
  const bool front = area2 > 0.0;  // clockwise on the screen
  if ((m_settings.cull == CullMode::FRONT && front) || (m_settings.cull == CullMode::BACK && !front)) return;

  for (uint32_t i = 1; i + 1 < polygon.count; ++i) RasteriseTriangle(window[0], window[i], window[i + 1]);
}

void Rasteriser::DrawLine(const ClipVertex& a, const ClipVertex& b) {
  const ClipSpaceVertex ca = ToClipSpaceVertex(a);
  const ClipSpaceVertex cb = ToClipSpaceVertex(b);
  if (!HasFinitePosition(ca) || !HasFinitePosition(cb)) return;
  ClipSpaceVertex clippedA;
  ClipSpaceVertex clippedB;
  if (!ClipLine(ca, cb, clippedA, clippedB)) return;
  if (!(clippedA.position[3] > 0.0f && clippedB.position[3] > 0.0f)) return;
  WindowVertex corners[4];
  if (LineQuad(ToWindow(clippedA, m_settings.viewport), ToWindow(clippedB, m_settings.viewport), m_lineWidth, corners)) {
    RasteriseQuad(corners);
  }
}

void Rasteriser::DrawPoint(const ClipVertex& p) {
  const ClipSpaceVertex cp = ToClipSpaceVertex(p);
  if (!HasFinitePosition(cp) || !InsideDepthRange(cp)) return;
  WindowVertex corners[4];
  if (PointQuad(ToWindow(cp, m_settings.viewport), m_pointSize, corners)) RasteriseQuad(corners);
}

void Rasteriser::RasteriseQuad(const WindowVertex corners[4]) {
  // Two triangles sharing the 0-2 diagonal; the fill rule draws it once.
  RasteriseTriangle(corners[0], corners[1], corners[2]);
  RasteriseTriangle(corners[0], corners[2], corners[3]);
}

void Rasteriser::RasteriseTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c) {
  RasterParams params;
  // Within the scissor limit, so the bounds fit (a scissor starting past it is empty).
  params.bounds.x0 = static_cast<int32_t>(std::min(m_settings.scissor.left, kScissorLimit));
  params.bounds.y0 = static_cast<int32_t>(std::min(m_settings.scissor.top, kScissorLimit));
  params.bounds.x1 =
      static_cast<int32_t>(std::min<int64_t>(int64_t{m_settings.scissor.left} + m_settings.scissor.width, kScissorLimit) - 1);
  params.bounds.y1 =
      static_cast<int32_t>(std::min<int64_t>(int64_t{m_settings.scissor.top} + m_settings.scissor.height, kScissorLimit) - 1);
  params.bounds.colorCount = m_settings.colors;
  params.bounds.texCoordCount = m_settings.texCoords;
  params.bounds.derivatives = m_settings.derivatives;
  params.attributeCount = AttributeCount();
  // Co-planar mode: every fragment takes its depth from the reference plane.
  params.replaceDepth = m_coPlanar && m_hasReferencePlane;
  params.depth = m_referencePlane;
  if (m_triangleSink != nullptr) {
    m_triangleSink->Triangle(a, b, c, params);
    return;
  }
  // Reused: SetUpTriangle writes every part that is read (planes up to the count).
  ScanArea area;
  if (SetUpForScan(a, b, c, params, m_setup, area)) ScanTriangle(m_setup, area, m_fragment, m_sink);
}

bool SetUpForScan(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, const RasterParams& params,
                  TriangleSetup& setup, ScanArea& area) {
  if (!SetUpTriangle(a, b, c, params.attributeCount, setup)) return false;
  if (params.replaceDepth) setup.depth = params.depth;
  area = params.bounds;
  area.x0 = std::max(area.x0, setup.minX);
  area.x1 = std::min(area.x1, setup.maxX);
  area.y0 = std::max(area.y0, setup.minY);
  area.y1 = std::min(area.y1, setup.maxY);
  return area.x0 <= area.x1 && area.y0 <= area.y1;
}

namespace raster_scan {

void LoadPlanes(const TriangleSetup& setup, const ScanArea& area, Planes& out) {
  for (uint32_t k = 0; k < 4 * area.colorCount; ++k) {
    out.colorA[k] = setup.attributes[k].a;
    out.colorB[k] = setup.attributes[k].b;
    out.colorC[k] = setup.attributes[k].c;
  }
  const AttributePlane& q0 =
      area.texCoordCount > 0 ? setup.attributes[kColorAttributes + 2] : AttributePlane{0.0, 0.0, 1.0};
  out.wqA[0] = setup.invW.a, out.wqB[0] = setup.invW.b, out.wqC[0] = setup.invW.c;
  out.wqA[1] = q0.a, out.wqB[1] = q0.b, out.wqC[1] = q0.c;
  for (uint32_t t = 0; t < area.texCoordCount; ++t) {
    const AttributePlane& ns = setup.attributes[kColorAttributes + 3 * t + 0];
    const AttributePlane& nt = setup.attributes[kColorAttributes + 3 * t + 1];
    out.stA[2 * t] = ns.a, out.stB[2 * t] = ns.b, out.stC[2 * t] = ns.c;
    out.stA[2 * t + 1] = nt.a, out.stB[2 * t + 1] = nt.b, out.stC[2 * t + 1] = nt.c;
  }
}

namespace {

// Colour channel `channel` at (px, py): each component RoundColor(plane(px, py) x w),
// evaluated exactly as AttributePlane::At and RoundColor do it, two lanes at a time.
inline Color8 ChannelAt(const Planes& planes, uint32_t channel, double px, double py, double w) {
#if defined(__SSE2__)
  const __m128d x = _mm_set1_pd(px), y = _mm_set1_pd(py), scale = _mm_set1_pd(w);
  __m128i pairs[2];
  for (uint32_t p = 0; p < 2; ++p) {
    const uint32_t k = 4 * channel + 2 * p;
    const __m128d value =
        _mm_add_pd(_mm_add_pd(_mm_load_pd(planes.colorC + k), _mm_mul_pd(_mm_load_pd(planes.colorA + k), x)),
                   _mm_mul_pd(_mm_load_pd(planes.colorB + k), y));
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
    value[k] = RoundColor((planes.colorC[i] + planes.colorA[i] * px + planes.colorB[i] * py) * w);
  }
  return {value[0], value[1], value[2], value[3]};
#endif
}

// Two planes (lanes 0 and 1 of a, b, c) at (px, py), each as AttributePlane::At
// evaluates it.
inline void PairAt(const double* a, const double* b, const double* c, double px, double py, double out[2]) {
#if defined(__SSE2__)
  _mm_storeu_pd(out, _mm_add_pd(_mm_add_pd(_mm_loadu_pd(c), _mm_mul_pd(_mm_loadu_pd(a), _mm_set1_pd(px))),
                                _mm_mul_pd(_mm_loadu_pd(b), _mm_set1_pd(py))));
#else
  out[0] = c[0] + a[0] * px + b[0] * py;
  out[1] = c[1] + a[1] * px + b[1] * py;
#endif
}

}  // namespace

void FillFragment(const TriangleSetup& setup, const Planes& planes, const ScanArea& area, int32_t x, int32_t y,
                  Fragment& f) {
  const double px = x + 0.5;
  const double py = y + 0.5;
  f.x = static_cast<uint32_t>(x);
  f.y = static_cast<uint32_t>(y);
  f.depth = RoundDepth(setup.depth.At(px, py));

  // Colours are (c / w) / (1 / w); w itself is always positive after clipping. The
  // first coordinate's q is divided into 1 together with 1 / w: the two quotients
  // are each rounded as a lone division would round them.
  double wq[2];
  PairAt(planes.wqA, planes.wqB, planes.wqC, px, py, wq);
  const double invW = wq[0];
  const double q0 = wq[1];
  double reciprocals[2];
  Reciprocals(invW, q0, reciprocals);
  const double w = invW > 0.0 ? reciprocals[0] : 0.0;
  for (uint32_t c = 0; c < area.colorCount; ++c) f.colors[c] = ChannelAt(planes, c, px, py, w);

  for (uint32_t t = 0; t < area.texCoordCount; ++t) {
    const AttributePlane& ns = setup.attributes[kColorAttributes + 3 * t + 0];
    const AttributePlane& nt = setup.attributes[kColorAttributes + 3 * t + 1];
    const AttributePlane& nq = setup.attributes[kColorAttributes + 3 * t + 2];
    // s / q = (s / w) / (q / w): both are planes, so w drops out of the divide. The
    // derivatives of a quotient of planes N / D are (N' - (N / D) D') / D.
    const double q = t == 0 ? q0 : nq.At(px, py);
    FragmentTexCoord& out = f.texCoords[t];
    if (!(q != 0.0) || !std::isfinite(q)) {
      out = FragmentTexCoord{};
      continue;
    }
    const double invQ = t == 0 ? reciprocals[1] : 1.0 / q;
    double st[2];
    PairAt(planes.stA + 2 * t, planes.stB + 2 * t, planes.stC + 2 * t, px, py, st);
    const double s = st[0] * invQ;
    const double tt = st[1] * invQ;
    out.s = static_cast<float>(s);
    out.t = static_cast<float>(tt);
    if (!area.derivatives) {
      out.dsdx = out.dsdy = out.dtdx = out.dtdy = 0.0f;
      continue;
    }
    out.dsdx = static_cast<float>((ns.a - s * nq.a) * invQ);
    out.dsdy = static_cast<float>((ns.b - s * nq.b) * invQ);
    out.dtdx = static_cast<float>((nt.a - tt * nq.a) * invQ);
    out.dtdy = static_cast<float>((nt.b - tt * nq.b) * invQ);
  }
}

}  // namespace raster_scan

void ScanTriangle(const TriangleSetup& setup, const ScanArea& area, Fragment& f, FragmentSink& sink) {
  ScanTriangleTo(setup, area, f, sink);
}

}  // namespace kestrel::gx
