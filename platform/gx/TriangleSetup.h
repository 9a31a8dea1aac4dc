#pragma once
// Triangle set-up: takes three window-space vertices (from the clipper), snaps them to
// the sub-pixel grid and builds what the rasteriser walks: three integer edge
// functions with the fill rule folded in, the pixel bounding box, and a plane for
// depth, for 1/w and for every interpolated value divided by w. Lines and points
// become such triangles too (two per line segment or point square).
//
// Precision: positions are snapped to 1/16 pixel (kSubpixelBits), rounding halves up;
// edge functions are exact 64-bit integers, so whether a pixel is covered never
// depends on floating-point rounding. Planes are doubles evaluated at pixel centres.
// GX.md in this folder records every decision.
//
// Threads: plain functions on values; the rasteriser calls them on the GPU's thread.

#include <cstdint>

#include "platform/gx/Clipper.h"

namespace kestrel::gx {

inline constexpr int32_t kSubpixelBits = 4;
inline constexpr int32_t kSubpixelOne = 1 << kSubpixelBits;  // 16 steps a pixel
// Snapped coordinates are saturated to +-2^26 sub-pixel steps (4 million pixels),
// which keeps every edge product inside 64 bits whatever the viewport says.
inline constexpr int32_t kMaxSnappedCoordinate = 1 << 26;

// A window coordinate in sub-pixel steps: round(v x 16), halves up, saturated; NaN
// gives 0.
int32_t SnapToSubpixel(double v);
// SnapToSubpixel of x and of y, worked together (set-up snaps every corner so).
void SnapPairToSubpixel(double x, double y, int32_t& sx, int32_t& sy);

// A value across the triangle: value(px, py) = c + a px + b py, px and py in pixels.
struct AttributePlane {
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  double At(double px, double py) const { return c + a * px + b * py; }
};

// An edge from (x0, y0) to (x0 + dx, y0 + dy), in sub-pixel steps. A point p is on
// the inner side when dx (p.y - y0) - dy (p.x - x0) + bias >= 0; bias is 0 for top and
// left edges (points exactly on them are covered) and -1 for the others.
struct Edge {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t dx = 0;
  int64_t dy = 0;
  int64_t bias = 0;
  int64_t At(int64_t px, int64_t py) const { return dx * (py - y0) - dy * (px - x0) + bias; }
};

struct TriangleSetup {
  Edge edges[3];
  // Pixels whose centres may be covered, inclusive (before the scissor).
  int32_t minX = 0;
  int32_t maxX = -1;
  int32_t minY = 0;
  int32_t maxY = -1;
  AttributePlane depth;  // window depth, 0 to kMaxDepth inside the depth range
  AttributePlane invW;   // 1 / w
  uint32_t attributeCount = 0;
  // Each value times 1 / w; the first attributeCount are set, but for the colour
  // channels SetUpTriangle was not asked to draw.
  AttributePlane attributes[kVertexAttributes];
};

// The pixels whose centres a triangle snapped to (sx, sy) may cover, inclusive: the
// box SetUpTriangle gives.
struct PixelBox {
  int32_t minX = 0;
  int32_t maxX = -1;
  int32_t minY = 0;
  int32_t maxY = -1;
};
PixelBox SnappedPixelBox(const int32_t sx[3], const int32_t sy[3]);

// Twice the signed area of the triangle in window pixels; positive when the vertices
// run clockwise on the screen (x right, y down). Culling uses it.
double SignedArea2(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c);

// The plane through (x_i, y_i, v_i), the points in pixels. `det` is twice the signed
// area of the triangle, not 0. SetUpTriangle's planes have its bits.
AttributePlane PlaneThrough(const double x[3], const double y[3], double v0, double v1, double v2, double det);

// Snaps the triangle and sets it up for either winding; planes are made for the first
// `attributeCount` attributes, but of the colour attributes only the first
// `drawnColors` channels' (the others' planes are left as they were: nothing reads a
// channel the fragments do not carry). False (nothing to draw) when the snapped
// triangle has no area.
bool SetUpTriangle(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, uint32_t attributeCount,
                   TriangleSetup& out, uint32_t drawnColors = kRasterColors);

// The depth plane through three window vertices without snapping, for co-planar mode's
// reference plane. False when the vertices lie on one line.
bool DepthPlaneThrough(const WindowVertex& a, const WindowVertex& b, const WindowVertex& c, AttributePlane& out);

// The four corners of a line segment `width` pixels wide: the ends moved by half the
// width up and down (a segment at least as wide as it is tall) or left and right
// (otherwise). Corners run a-, b-, b+, a+; each carries its end's depth, 1/w and
// values. False when the segment or the width is empty.
bool LineQuad(const WindowVertex& a, const WindowVertex& b, double width, WindowVertex corners[4]);
// The four corners of a point's square, `size` pixels on a side, centred on it.
// False when the size is empty.
bool PointQuad(const WindowVertex& p, double size, WindowVertex corners[4]);

}  // namespace kestrel::gx
