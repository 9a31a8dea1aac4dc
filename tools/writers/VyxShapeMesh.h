#pragma once
// Turns the outlines of a movie's vector shapes into triangles for the host: convex
// outlines filled with a solid colour, a linear or radial gradient across the
// outline's bounds, or a bitmap (texture coordinates in pixels of the image, from
// the outline's top-left corner), and outlines stroked with a line style.

#include <cstdint>
#include <utility>
#include <vector>

#include "tools/writers/VyxWriter.h"

namespace kestrel::tools {

struct VyxFillStyle {
  enum Kind : uint8_t { kNone, kSolid, kLinear, kRadial, kBitmap };
  Kind kind = kSolid;
  uint32_t colours[2] = {0xFFFFFFFF, 0xFFFFFFFF};  // 0xRRGGBBAA: start and end of a gradient
  float angle = 0.0f;                              // degrees, for a linear gradient
  int32_t image = -1;                              // the bitmap's character
};

using VyxOutline = std::vector<std::pair<float, float>>;

VyxOutline VyxRectOutline(float left, float top, float right, float bottom);
// An ellipse as 32 points.
VyxOutline VyxEllipseOutline(float cx, float cy, float rx, float ry);
void VyxFillOutline(const VyxOutline& outline, const VyxFillStyle& fill, VyxShapeMesh& mesh);
// A closed outline's edges as quads of the given width, centred on the edges.
void VyxStrokeOutline(const VyxOutline& outline, float width, uint32_t colour, VyxShapeMesh& mesh);

}  // namespace kestrel::tools
