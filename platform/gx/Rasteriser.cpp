#include "platform/gx/Rasteriser.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/EmbeddedFrameBuffer.h"

namespace kestrel::gx {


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

uint32_t Rasteriser::ClipToWindow(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  // The polygon and its window vertices are members, so that no triangle pays for
  // constructing them; every slot read is written first.
  WindowVertex* window = m_window;
  if (InsideViewVolume(a) && InsideViewVolume(b) && InsideViewVolume(c)) {
    // Most triangles cross no plane: clipping would hand them back whole, so they go
    // to window coordinates without the copies clipping makes, with only the values
    // the fragments carry.
    const ClipVertex* corners[3] = {&a, &b, &c};
    for (uint32_t i = 0; i < 3; ++i) {
      if (!(corners[i]->position[3] > 0.0f)) return 0;
      ToWindow(*corners[i], m_settings.viewport, m_settings.colors, m_settings.texCoords, window[i]);
    }
    return 3;
  }
  ClippedPolygon& polygon = m_polygon;
  ClipTriangle(ToClipSpaceVertex(a), ToClipSpaceVertex(b), ToClipSpaceVertex(c), polygon);
  if (polygon.count < 3) return 0;
  for (uint32_t i = 0; i < polygon.count; ++i) {
    // Only a projection that puts the eye inside the view volume leaves w <= 0 here.
    if (!(polygon.vertices[i].position[3] > 0.0f)) return 0;
    window[i] = ToWindow(polygon.vertices[i], m_settings.viewport);
  }
  return polygon.count;
}

void Rasteriser::DrawTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c) {
  if (!HasFinitePosition(a) || !HasFinitePosition(b) || !HasFinitePosition(c)) return;
  if (!m_coPlanar) RecordReferenceTriangle(a, b, c);
  if (m_settings.cull == CullMode::ALL) return;

  const uint32_t count = ClipToWindow(a, b, c);
  if (count < 3) return;
  const WindowVertex* window = m_window;
  // Facing from the whole clipped polygon, so that every piece of it agrees.
  double area2 = 0.0;
  for (uint32_t i = 1; i + 1 < count; ++i) area2 += SignedArea2(window[0], window[i], window[i + 1]);
  if (!FacingKept(area2)) return;

  for (uint32_t i = 1; i + 1 < count; ++i) RasteriseTriangle(window[0], window[i], window[i + 1]);
}

bool Rasteriser::FacingKept(double area2) const {
  if (!(area2 != 0.0)) return false;
  const bool front = area2 > 0.0;  // clockwise on the screen
  return !((m_settings.cull == CullMode::FRONT && front) || (m_settings.cull == CullMode::BACK && !front));
}

void Rasteriser::DrawPrimitive(PrimitiveType type, const ClipVertex* vertices, uint32_t count) {
  const bool triangles = type == PrimitiveType::QUADS || type == PrimitiveType::TRIANGLES ||
                         type == PrimitiveType::TRIANGLESTRIP || type == PrimitiveType::TRIANGLEFAN;
  if (!triangles) {
    m_assembler.Draw(type, vertices, count);
    return;
  }
  VerticesToWindow(vertices, count);
  const WindowVertex* window = m_vertexWindows.data();
  const uint8_t* converted = m_vertexConverted.data();
  // The settings stay as they are for the whole draw.
  const RasterParams params = TriangleParams();
  // Only the last triangle recorded as the reference counts, and nothing reads it
  // during the draw: a converted triangle (always recorded) is recorded when the
  // next triangle that may record comes, or at the end.
  const ClipVertex* reference[3] = {};
  const auto recordReference = [&] {
    if (reference[0] != nullptr) RecordReferenceTriangle(*reference[0], *reference[1], *reference[2]);
    reference[0] = nullptr;
  };
  ForEachTriangle(type, count, [&](uint32_t i, uint32_t j, uint32_t k) {
    if (converted[i] & converted[j] & converted[k]) {
      if (!m_coPlanar) reference[0] = &vertices[i], reference[1] = &vertices[j], reference[2] = &vertices[k];
      DrawConvertedTriangle(window[i], window[j], window[k], params);
    } else {
      recordReference();
      DrawTriangle(vertices[i], vertices[j], vertices[k]);
    }
  });
  recordReference();
}

void Rasteriser::VerticesToWindow(const ClipVertex* vertices, uint32_t count) {
  if (m_vertexWindows.size() < count) {
    m_vertexWindows.resize(count);
    m_vertexConverted.resize(count);
  }
  for (uint32_t i = 0; i < count; ++i) {
    // A triangle of such corners is left whole by clipping: ClipToWindow converts
    // each of them the same way.
    const ClipVertex& v = vertices[i];
    const bool inside = HasFinitePosition(v) && InsideViewVolume(v) && v.position[3] > 0.0f;
    m_vertexConverted[i] = inside ? 1 : 0;
    if (inside) ToWindow(v, m_settings.viewport, m_settings.colors, m_settings.texCoords, m_vertexWindows[i]);
  }
}

void Rasteriser::DrawConvertedTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                                       const RasterParams& params) {
  // DrawTriangle's steps after the reference triangle for a triangle that needs no
  // clipping.
  if (m_settings.cull == CullMode::ALL) return;
  if (!FacingKept(SignedArea2(a, b, c))) return;
  RasteriseTriangle(a, b, c, params);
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
  RasteriseTriangle(a, b, c, TriangleParams());
}

RasterParams Rasteriser::TriangleParams() const {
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
  return params;
}

void Rasteriser::RasteriseTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                                   const RasterParams& params) {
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
  if (!SetUpTriangle(a, b, c, params.attributeCount, setup, params.bounds.colorCount)) return false;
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
    const AttributePlane& nq = setup.attributes[kColorAttributes + 3 * t + 2];
    out.stA[2 * t] = ns.a, out.stB[2 * t] = ns.b, out.stC[2 * t] = ns.c;
    out.stA[2 * t + 1] = nt.a, out.stB[2 * t + 1] = nt.b, out.stC[2 * t + 1] = nt.c;
    out.qA[t] = nq.a, out.qB[t] = nq.b, out.qC[t] = nq.c;
  }
  out.depthA = setup.depth.a, out.depthB = setup.depth.b, out.depthC = setup.depth.c;
}

}  // namespace raster_scan

void ScanTriangle(const TriangleSetup& setup, const ScanArea& area, Fragment& f, FragmentSink& sink) {
  ScanTriangleTo(setup, area, f, sink);
}

}  // namespace kestrel::gx
