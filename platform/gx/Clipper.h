#pragma once
// Clipping: the first step after the transform unit. A primitive arrives as vertices
// in clip space (after the projection, before the divide by w); the clipper cuts it
// against the view volume and maps what is left to window coordinates through the
// viewport, for triangle set-up.
//
// The view volume is -w <= z <= 0 (the near plane at z = -w, the far plane at z = 0,
// as the game's perspective and orthographic projections place them) and a guard band
// of -kGuardBand w <= x, y <= kGuardBand w; pixels outside the viewport but inside the
// guard band are removed by the scissor, not by clipping. GX.md in this folder records
// the decisions.
//
// Threads: plain functions on values; the rasteriser calls them on the GPU's thread.

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gx/Color8.h"

namespace kestrel::gx {

// Rasterised colour channels (COLOR0A0, COLOR1A1) and texture coordinates.
inline constexpr uint32_t kRasterColors = 2;
inline constexpr uint32_t kRasterTexCoords = 8;
// Interpolated values per vertex: red, green, blue, alpha of each colour channel
// (0 to 255), then s, t, q of each texture coordinate.
inline constexpr uint32_t kColorAttributes = 4 * kRasterColors;
inline constexpr uint32_t kVertexAttributes = kColorAttributes + 3 * kRasterTexCoords;

// The guard band, in multiples of w: x and y are clipped at +-kGuardBand w.
inline constexpr float kGuardBand = 8.0f;

// A vertex as the transform unit hands it over.
struct ClipVertex {
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};  // clip space x, y, z, w
  Color8 colors[kRasterColors];                   // lit or vertex colours
  // s, t and q; the coordinate the texture unit sees is (s / q, t / q). A two-row
  // texture matrix gives q = 1.
  float texCoords[kRasterTexCoords][3] = {};
};

// The same vertex with every value as a float, the form in which clipping
// interpolates it.
struct ClipSpaceVertex {
  float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float attributes[kVertexAttributes] = {};
};

ClipSpaceVertex ToClipSpaceVertex(const ClipVertex& vertex);
// Whether x, y, z and w are all finite numbers; primitives with any other vertex are
// not drawn.
inline bool FinitePosition(const float position[4]) {
  return std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]) &&
         std::isfinite(position[3]);
}
bool HasFinitePosition(const ClipSpaceVertex& vertex);
// The same for the transform unit's vertex: three per triangle, so inline and in one
// SSE2 step where there is one (x - x is 0 exactly for finite x, NaN otherwise).
inline bool HasFinitePosition(const ClipVertex& vertex) {
#if defined(__SSE2__)
  const __m128 position = _mm_loadu_ps(vertex.position);
  return _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(position, position), _mm_setzero_ps())) == 0xF;
#else
  return FinitePosition(vertex.position);
#endif
}
// Whether a vertex with a finite position lies inside every clip plane. A triangle of
// three such vertices is left whole by ClipTriangle, so it may skip clipping.
// The six distances of the clip planes, each one operation as ClipTriangle's
// distances make it (a + (-b) is a - b exactly), none below 0; three per triangle,
// so inline and in SSE2 lanes where there are some.
inline bool InsideViewVolume(const ClipVertex& vertex) {
  const float w = vertex.position[3];
  const float band = kGuardBand * w;
#if defined(__SSE2__)
  // The lanes shuffled out of the position in one register: z + w, x + band,
  // -x + band, y + band; then -z + 0 and -y + band, twice each.
  const __m128 position = _mm_loadu_ps(vertex.position);
  const __m128 bandLanes = _mm_set1_ps(band);
  const __m128 near = _mm_add_ps(
      _mm_xor_ps(_mm_shuffle_ps(position, position, _MM_SHUFFLE(1, 0, 0, 2)), _mm_set_ps(0.0f, -0.0f, 0.0f, 0.0f)),
      _mm_move_ss(bandLanes, _mm_set_ss(w)));
  const __m128 rest = _mm_add_ps(_mm_xor_ps(_mm_shuffle_ps(position, position, _MM_SHUFFLE(1, 2, 1, 2)), _mm_set1_ps(-0.0f)),
                                 _mm_and_ps(bandLanes, _mm_castsi128_ps(_mm_set_epi32(-1, 0, -1, 0))));
  const __m128 below = _mm_or_ps(_mm_cmplt_ps(near, _mm_setzero_ps()), _mm_cmplt_ps(rest, _mm_setzero_ps()));
  return _mm_movemask_ps(below) == 0;
#else
  const float x = vertex.position[0];
  const float y = vertex.position[1];
  const float z = vertex.position[2];
  return !(z + w < 0.0f) && !(-z < 0.0f) && !(x + band < 0.0f) && !(band - x < 0.0f) && !(y + band < 0.0f) &&
         !(band - y < 0.0f);
#endif
}
// Whether the vertex lies inside the view volume's depth range (-w <= z <= 0), the
// only clipping points get: a point's square is otherwise cut by the scissor.
bool InsideDepthRange(const ClipSpaceVertex& vertex);

// The viewport, as GXSetViewport gives it: origin and size in frame-buffer pixels (x
// right, y down) and the depth range (0 to 1 covers the frame buffer's depth range).
struct Viewport {
  float left = 0.0f;
  float top = 0.0f;
  float width = 640.0f;
  float height = 528.0f;
  float nearZ = 0.0f;
  float farZ = 1.0f;
};

// A vertex in window coordinates, for set-up.
struct WindowVertex {
  double x = 0.0;      // pixels from the frame buffer's left edge (pixel centres at n + 0.5)
  double y = 0.0;      // pixels from the top edge
  double depth = 0.0;  // 0 to kMaxDepth for depths inside the range; not yet clamped
  double invW = 1.0;   // 1 / w, for perspective-correct interpolation
  float attributes[kVertexAttributes] = {};  // as in ClipSpaceVertex, not divided by w
};

// Divides by w and applies the viewport: x' = left + width (1 + x/w) / 2,
// y' = top + height (1 - y/w) / 2, depth = kMaxDepth (far + (far - near) z/w). The
// caller makes sure that w > 0.
WindowVertex ToWindow(const ClipSpaceVertex& vertex, const Viewport& viewport);
// The same for a vertex as the transform unit hands it over: the bits of
// ToWindow(ToClipSpaceVertex(vertex), viewport) without the float copy between them,
// for the values of the first `colors` channels and `texCoords` coordinates (those
// the fragments carry); the other attributes of `out` are left as they were.
void ToWindow(const ClipVertex& vertex, const Viewport& viewport, uint32_t colors, uint32_t texCoords,
              WindowVertex& out);

// A clipped triangle: a convex polygon of up to three vertices plus one per plane.
inline constexpr uint32_t kClipPlanes = 6;
inline constexpr uint32_t kMaxClippedVertices = 3 + kClipPlanes;

struct ClippedPolygon {
  ClipSpaceVertex vertices[kMaxClippedVertices];
  uint32_t count = 0;
};

// Clips a triangle against the view volume. The polygon keeps the triangle's vertex
// order; fewer than three vertices means nothing is left. A vertex on an edge that
// two triangles share is computed the same way for both (always from the edge's
// inside end towards its outside end), so clipped neighbours still meet exactly.
void ClipTriangle(const ClipSpaceVertex& a, const ClipSpaceVertex& b, const ClipSpaceVertex& c,
                  ClippedPolygon& out);
// Clips a segment; false when nothing is left. The ends keep their order.
bool ClipLine(const ClipSpaceVertex& a, const ClipSpaceVertex& b, ClipSpaceVertex& outA, ClipSpaceVertex& outB);

}  // namespace kestrel::gx
