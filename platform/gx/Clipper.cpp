#include "platform/gx/Clipper.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/EmbeddedFrameBuffer.h"

namespace kestrel::gx {

namespace {

// Signed distance of a vertex from clip plane `plane` (inside when >= 0): near, far,
// left, right, bottom, top.
float PlaneDistance(const ClipSpaceVertex& v, uint32_t plane) {
  const float x = v.position[0];
  const float y = v.position[1];
  const float z = v.position[2];
  const float w = v.position[3];
  switch (plane) {
    case 0: return z + w;
    case 1: return -z;
    case 2: return x + kGuardBand * w;
    case 3: return kGuardBand * w - x;
    case 4: return y + kGuardBand * w;
    default: return kGuardBand * w - y;
  }
}

// Divides x, y and z by w and applies the viewport, the position part of a window
// vertex.
inline void PlaceInWindow(const float position[4], const Viewport& viewport, WindowVertex& out) {
  const double invW = 1.0 / static_cast<double>(position[3]);
  const double x = position[0] * invW;
  const double y = position[1] * invW;
  const double z = position[2] * invW;
  out.x = viewport.left + 0.5 * viewport.width * (1.0 + x);
  out.y = viewport.top + 0.5 * viewport.height * (1.0 - y);
  out.depth = static_cast<double>(kMaxDepth) * (viewport.farZ + (static_cast<double>(viewport.farZ) - viewport.nearZ) * z);
  out.invW = invW;
}

// The interpolated values of a vertex as floats, in ClipSpaceVertex's attribute order.
void CopyAttributes(const ClipVertex& vertex, float attributes[kVertexAttributes]) {
  for (uint32_t c = 0; c < kRasterColors; ++c) {
    attributes[4 * c + 0] = vertex.colors[c].r;
    attributes[4 * c + 1] = vertex.colors[c].g;
    attributes[4 * c + 2] = vertex.colors[c].b;
    attributes[4 * c + 3] = vertex.colors[c].a;
  }
  // s, t, q of each coordinate follow the colours in the same order as in the vertex.
  static_assert(sizeof vertex.texCoords == (kVertexAttributes - kColorAttributes) * sizeof(float));
  std::memcpy(attributes + kColorAttributes, vertex.texCoords, sizeof vertex.texCoords);
}

// The point a fraction t of the way from `from` to `to`, every value interpolated
// linearly (clip space is before the divide, so this is correct under perspective).
ClipSpaceVertex Lerp(const ClipSpaceVertex& from, const ClipSpaceVertex& to, float t) {
  ClipSpaceVertex v;
  for (uint32_t i = 0; i < 4; ++i) v.position[i] = from.position[i] + t * (to.position[i] - from.position[i]);
  for (uint32_t i = 0; i < kVertexAttributes; ++i) {
    v.attributes[i] = from.attributes[i] + t * (to.attributes[i] - from.attributes[i]);
  }
  return v;
}

// Where the edge from an inside vertex (distance din >= 0) to an outside one
// (dout < 0) crosses the plane. Always computed from the inside end so that an edge
// two triangles share gives both the same vertex.
ClipSpaceVertex Intersect(const ClipSpaceVertex& inside, float din, const ClipSpaceVertex& outside, float dout) {
  return Lerp(inside, outside, din / (din - dout));
}

// One Sutherland-Hodgman pass: keeps the part of `in` on the inside of `plane`.
void ClipAgainstPlane(const ClippedPolygon& in, uint32_t plane, ClippedPolygon& out) {
  out.count = 0;
  if (in.count == 0) return;
  const ClipSpaceVertex* previous = &in.vertices[in.count - 1];
  float previousDistance = PlaneDistance(*previous, plane);
  for (uint32_t i = 0; i < in.count; ++i) {
    const ClipSpaceVertex& current = in.vertices[i];
    const float distance = PlaneDistance(current, plane);
    if (distance >= 0.0f) {
      if (previousDistance < 0.0f) out.vertices[out.count++] = Intersect(current, distance, *previous, previousDistance);
      out.vertices[out.count++] = current;
    } else if (previousDistance >= 0.0f) {
      out.vertices[out.count++] = Intersect(*previous, previousDistance, current, distance);
    }
    previous = &current;
    previousDistance = distance;
  }
}

// Bit p set when the vertex is outside plane p.
uint32_t OutsideMask(const ClipSpaceVertex& v) {
  uint32_t mask = 0;
  for (uint32_t plane = 0; plane < kClipPlanes; ++plane) {
    if (PlaneDistance(v, plane) < 0.0f) mask |= 1u << plane;
  }
  return mask;
}

}  // namespace

ClipSpaceVertex ToClipSpaceVertex(const ClipVertex& vertex) {
  ClipSpaceVertex v;
  for (uint32_t i = 0; i < 4; ++i) v.position[i] = vertex.position[i];
  CopyAttributes(vertex, v.attributes);
  return v;
}

bool HasFinitePosition(const ClipSpaceVertex& vertex) { return FinitePosition(vertex.position); }

bool InsideDepthRange(const ClipSpaceVertex& vertex) {
  return PlaneDistance(vertex, 0) >= 0.0f && PlaneDistance(vertex, 1) >= 0.0f && vertex.position[3] > 0.0f;
}

WindowVertex ToWindow(const ClipSpaceVertex& vertex, const Viewport& viewport) {
  WindowVertex out;
  PlaceInWindow(vertex.position, viewport, out);
  for (uint32_t i = 0; i < kVertexAttributes; ++i) out.attributes[i] = vertex.attributes[i];
  return out;
}

void ToWindow(const ClipVertex& vertex, const Viewport& viewport, uint32_t colors, uint32_t texCoords,
              WindowVertex& out) {
  PlaceInWindow(vertex.position, viewport, out);
  for (uint32_t c = 0; c < colors && c < kRasterColors; ++c) {
    float* channel = out.attributes + 4 * c;
#if defined(__SSE2__)
    // The four bytes widened to 32-bit lanes and converted together (whole numbers
    // below 256: exact, as each converted alone).
    static_assert(sizeof(Color8) == 4 && offsetof(Color8, a) == 3);
    uint32_t packed = 0;
    std::memcpy(&packed, &vertex.colors[c], sizeof packed);
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(packed));
    _mm_storeu_ps(channel, _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero)));
#else
    channel[0] = vertex.colors[c].r;
    channel[1] = vertex.colors[c].g;
    channel[2] = vertex.colors[c].b;
    channel[3] = vertex.colors[c].a;
#endif
  }
  for (uint32_t t = 0; t < texCoords && t < kRasterTexCoords; ++t) {
    float* stq = out.attributes + kColorAttributes + 3 * t;
    stq[0] = vertex.texCoords[t][0];
    stq[1] = vertex.texCoords[t][1];
    stq[2] = vertex.texCoords[t][2];
  }
}

void ClipTriangle(const ClipSpaceVertex& a, const ClipSpaceVertex& b, const ClipSpaceVertex& c, ClippedPolygon& out) {
  const uint32_t maskA = OutsideMask(a);
  const uint32_t maskB = OutsideMask(b);
  const uint32_t maskC = OutsideMask(c);
  out.count = 0;
  if ((maskA & maskB & maskC) != 0) return;  // wholly outside one plane
  out.vertices[0] = a;
  out.vertices[1] = b;
  out.vertices[2] = c;
  out.count = 3;
  const uint32_t crossed = maskA | maskB | maskC;
  if (crossed == 0) return;  // wholly inside
  ClippedPolygon scratch;
  for (uint32_t plane = 0; plane < kClipPlanes && out.count >= 3; ++plane) {
    if ((crossed & (1u << plane)) == 0) continue;
    ClipAgainstPlane(out, plane, scratch);
    out = scratch;
  }
  if (out.count < 3) out.count = 0;
}

bool ClipLine(const ClipSpaceVertex& a, const ClipSpaceVertex& b, ClipSpaceVertex& outA, ClipSpaceVertex& outB) {
  float t0 = 0.0f;
  float t1 = 1.0f;
  for (uint32_t plane = 0; plane < kClipPlanes; ++plane) {
    const float da = PlaneDistance(a, plane);
    const float db = PlaneDistance(b, plane);
    if (da < 0.0f && db < 0.0f) return false;
    if (da < 0.0f) {
      const float t = da / (da - db);
      if (t > t0) t0 = t;
    } else if (db < 0.0f) {
      const float t = da / (da - db);
      if (t < t1) t1 = t;
    }
  }
  if (t0 > t1) return false;
  outA = t0 > 0.0f ? Lerp(a, b, t0) : a;
  outB = t1 < 1.0f ? Lerp(a, b, t1) : b;
  return true;
}

}  // namespace kestrel::gx
