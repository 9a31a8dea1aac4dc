/*
 * Turns two opposite corners into quads and gathers points into bounds. The corner order in the
 * face table sets the winding, and the normals are a separate table by side, so a change to one
 * must be matched in the other.
 */
#include "tools/writers/BoxGeometry.h"

#include <algorithm>

namespace kestrel::tools {

// Expects low to be below high on each axis; swapping one axis reverses the winding. On top, the
// edges run +x then +y, whose cross product is +z, the outward normal.
Quad BoxFace(const Vec3& low, const Vec3& high, BoxSide side) {
  const float x0 = low[0], y0 = low[1], z0 = low[2], x1 = high[0], y1 = high[1], z1 = high[2];
  switch (side) {
    case kTop: return {{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}};
    case kBottom: return {{{{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}}};
    case kNorth: return {{{{x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {x0, y1, z0}}}};
    case kSouth: return {{{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}}};
    case kEast: return {{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}}};
    case kWest: return {{{{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}}};
  }
  return {};
}

Vec3 BoxFaceNormal(BoxSide side) {
  switch (side) {
    case kTop: return {0, 0, 1};
    case kBottom: return {0, 0, -1};
    case kNorth: return {0, 1, 0};
    case kSouth: return {0, -1, 0};
    case kEast: return {1, 0, 0};
    case kWest: return {-1, 0, 0};
  }
  return {};
}

std::vector<Quad> BoxQuads(const Vec3& low, const Vec3& high) {
  std::vector<Quad> quads;
  for (BoxSide side : kBoxSides) quads.push_back(BoxFace(low, high, side));
  return quads;
}

void Bounds::Add(const Vec3& point) {
  // Both limits are tested for each point, so the first one replaces the inverted starting values
  // and becomes low and high at once.
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = std::min(low[axis], point[axis]);
    high[axis] = std::max(high[axis], point[axis]);
  }
}

}  // namespace kestrel::tools
