#pragma once
// Boxes as the writers draw them: the six faces of an axis-aligned box as quads, and
// the bounds of a set of points.

#include <array>
#include <vector>

namespace kestrel::tools {

using Vec3 = std::array<float, 3>;

// A textured quad, corners counter-clockwise seen from the side it faces.
struct Quad {
  std::array<Vec3, 4> corners;
};

// The faces of a box, facing out: top, bottom, north (+y), south (-y), east (+x),
// west (-x); BoxQuads gives them in this order.
enum BoxSide { kTop, kBottom, kNorth, kSouth, kEast, kWest };
inline constexpr std::array<BoxSide, 6> kBoxSides{kTop, kBottom, kNorth, kSouth, kEast, kWest};

// The face of the box from `low` to `high` on `side`. Every face but the north one
// starts at its lower corner on the left seen from outside; the north face starts at
// its upper corner on the right.
Quad BoxFace(const Vec3& low, const Vec3& high, BoxSide side);
// The face's outward unit normal.
Vec3 BoxFaceNormal(BoxSide side);
// The six faces of the box from `low` to `high`, in kBoxSides order.
std::vector<Quad> BoxQuads(const Vec3& low, const Vec3& high);

// The box holding a set of points; empty (low above high) until a point is added.
struct Bounds {
  Vec3 low{1e30f, 1e30f, 1e30f};
  Vec3 high{-1e30f, -1e30f, -1e30f};
  void Add(const Vec3& point);
};

}  // namespace kestrel::tools
