/*
 * Turns outlines into triangles with a colour and texture position at each vertex, appended to the
 * batches of a mesh. An outline is closed implicitly, its last point joining its first. Fills and
 * strokes land in the order of the calls, and a new batch starts whenever the image changes, with
 * -1 for triangles that use no bitmap.
 */
#include "tools/writers/VyxShapeMesh.h"

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"

namespace kestrel::tools {

namespace {

// Each of the four bytes is blended on its own, so none spills into its neighbour: 0x00 to 0xFF at
// t = 0.5 gives 127.5, rounded to 0x80.
uint32_t MeshLerpColour(uint32_t a, uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float x = static_cast<float>((a >> shift) & 0xFF);
    const float y = static_cast<float>((b >> shift) & 0xFF);
    out |= static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
  }
  return out;
}

VyxMeshBatch& MeshBatchFor(VyxShapeMesh& mesh, int32_t image) {
  // Only the last batch is considered, since joining an older one would move the triangles ahead
  // of batches added later. The returned reference holds until another batch is added.
  if (mesh.batches.empty() || mesh.batches.back().image != image) mesh.batches.push_back(VyxMeshBatch{image, {}});
  return mesh.batches.back();
}

}  // namespace

VyxOutline VyxRectOutline(float left, float top, float right, float bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

VyxOutline VyxEllipseOutline(float cx, float cy, float rx, float ry) {
  VyxOutline out;
  // The points start at (cx + rx, cy) and reach (cx, cy + ry) at i = 8. The start is not repeated
  // at the end.
  for (int i = 0; i < 32; ++i) {
    const float a = core::kTwoPi * static_cast<float>(i) / 32.0f;
    out.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return out;
}

void VyxFillOutline(const VyxOutline& outline, const VyxFillStyle& fill, VyxShapeMesh& mesh) {
  if (fill.kind == VyxFillStyle::kNone || outline.size() < 3) return;
  float left = outline[0].first, right = left, top = outline[0].second, bottom = top;
  for (const auto& [x, y] : outline) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const float cx = (left + right) / 2.0f, cy = (top + bottom) / 2.0f;
  const float angle = core::DegreesToRadians(fill.angle);
  const float dx = std::cos(angle), dy = std::sin(angle);
  // The linear gradient runs along its direction across the outline's extent in it.
  float low = 0.0f, high = 0.0f;
  // Projects each point on the gradient's direction, measured from the box centre. A box 100 wide
  // at angle 0 gives low = -50 and high = 50, so its left edge takes the first colour and its
  // right edge the second.
  for (const auto& [x, y] : outline) {
    const float p = (x - cx) * dx + (y - cy) * dy;
    low = std::min(low, p);
    high = std::max(high, p);
  }
  // Half the longer side: a 100 by 40 box gives 50. Its corners lie about 53.9 from the centre,
  // and the clamp in MeshLerpColour holds them at the second colour.
  const float radius = std::max(right - left, bottom - top) / 2.0f;
  auto vertex = [&](float x, float y) {
    VyxMeshVertex v{x, y, fill.colours[0], 0.0f, 0.0f};
    if (fill.kind == VyxFillStyle::kLinear && high > low) {
      v.colour = MeshLerpColour(fill.colours[0], fill.colours[1], ((x - cx) * dx + (y - cy) * dy - low) / (high - low));
    } else if (fill.kind == VyxFillStyle::kRadial && radius > 0.0f) {
      v.colour = MeshLerpColour(fill.colours[0], fill.colours[1], std::hypot(x - cx, y - cy) / radius);
    } else if (fill.kind == VyxFillStyle::kBitmap) {
      v.colour = 0xFFFFFFFF;
      // Texture positions are distances from the box's top left corner in outline units, not
      // fractions from 0 to 1.
      v.u = x - left;
      v.v = y - top;
    }
    return v;
  };
  VyxMeshBatch& batch = MeshBatchFor(mesh, fill.kind == VyxFillStyle::kBitmap ? fill.image : -1);
  // A radial gradient fans from the centre so the colour varies across the inside.
  if (fill.kind == VyxFillStyle::kRadial) {
    for (size_t i = 0; i < outline.size(); ++i) {
      const auto& a = outline[i];
      const auto& b = outline[(i + 1) % outline.size()];
      batch.triangles.push_back(vertex(cx, cy));
      batch.triangles.push_back(vertex(a.first, a.second));
      batch.triangles.push_back(vertex(b.first, b.second));
    }
    return;
  }
  // A fan from the first point, which fills a convex outline exactly: four points give the
  // triangles 0 1 2 and 0 2 3.
  for (size_t i = 1; i + 1 < outline.size(); ++i) {
    batch.triangles.push_back(vertex(outline[0].first, outline[0].second));
    batch.triangles.push_back(vertex(outline[i].first, outline[i].second));
    batch.triangles.push_back(vertex(outline[i + 1].first, outline[i + 1].second));
  }
}

void VyxStrokeOutline(const VyxOutline& outline, float width, uint32_t colour, VyxShapeMesh& mesh) {
  if (width <= 0.0f || outline.size() < 2) return;
  VyxMeshBatch& batch = MeshBatchFor(mesh, -1);
  const float half = width / 2.0f;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& a = outline[i];
    const auto& b = outline[(i + 1) % outline.size()];
    const float ex = b.first - a.first, ey = b.second - a.second;
    const float length = std::hypot(ex, ey);
    // Repeated points give an edge with no direction, and the division below would be by zero.
    if (length == 0.0f) continue;
    // The edge's normal scaled to half the width: an edge along (10, 0) with width 4 gives (0, 2),
    // so the quad reaches 2 to either side.
    const float nx = -ey / length * half, ny = ex / length * half;
    const VyxMeshVertex q[4] = {{a.first + nx, a.second + ny, colour, 0, 0},
                                {b.first + nx, b.second + ny, colour, 0, 0},
                                {b.first - nx, b.second - ny, colour, 0, 0},
                                {a.first - nx, a.second - ny, colour, 0, 0}};
    // Each edge becomes two triangles sharing the diagonal from q[0] to q[2]. The quads end square
    // at the outline's points, with no join between them.
    for (int k : {0, 1, 2, 0, 2, 3}) batch.triangles.push_back(q[k]);
  }
}

}  // namespace kestrel::tools
