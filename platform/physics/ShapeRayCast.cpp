// Exact ray tests: a segment against boxes (rounded by their convex radius), spheres,
// capsules and convex hulls through each shape's own geometry, in double precision,
// and against transforms and lists of them. The engine's own ray test for convex
// shapes is an iterative cast that stops some way off the surface; these tests give
// the entry point itself.

#include <cmath>

#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics::detail {
namespace {

struct D3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Component(const D3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
D3 Axis(int axis, double length) {
  D3 v;
  (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = length;
  return v;
}
D3 FromBtD(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btVector3 ToBtF(const D3& v) {
  return btVector3(static_cast<btScalar>(v.x), static_cast<btScalar>(v.y), static_cast<btScalar>(v.z));
}
D3 Unit(const D3& v) {
  const double length = std::sqrt(Dot(v, v));
  return length > 0.0 ? v * (1.0 / length) : v;
}

// A rigid frame: p_outer = rotation * p_inner + origin.
struct Frame {
  double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  D3 origin;
};
Frame FrameOf(const btTransform& transform) {
  Frame frame;
  const btMatrix3x3& basis = transform.getBasis();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) frame.rotation[row][column] = basis[row][column];
  }
  frame.origin = FromBtD(transform.getOrigin());
  return frame;
}
D3 Rotate(const Frame& frame, const D3& v) {
  const auto& r = frame.rotation;
  return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z, r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
          r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}
D3 RotateBack(const Frame& frame, const D3& v) {
  const auto& r = frame.rotation;
  return {r[0][0] * v.x + r[1][0] * v.y + r[2][0] * v.z, r[0][1] * v.x + r[1][1] * v.y + r[2][1] * v.z,
          r[0][2] * v.x + r[1][2] * v.y + r[2][2] * v.z};
}
// A segment start + t * delta, t from 0 to 1, in some shape's frame.
struct Segment {
  D3 start;
  D3 delta;
};
Segment IntoFrame(const Frame& frame, const Segment& segment) {
  return {RotateBack(frame, segment.start - frame.origin), RotateBack(frame, segment.delta)};
}

// An entry point: the fraction and the outward normal there.
struct Entry {
  double t = 0.0;
  D3 normal;
};
void KeepNearer(Entry& best, bool& found, const Entry& entry) {
  if (!found || entry.t < best.t) {
    best = entry;
    found = true;
  }
}

// The segment's entry into a sphere about the centre; none when it starts inside.
bool EnterSphere(const Segment& s, const D3& centre, double radius, Entry& entry) {
  const D3 f = s.start - centre;
  const double a = Dot(s.delta, s.delta);
  const double b = Dot(f, s.delta);
  const double c = Dot(f, f) - radius * radius;
  if (c < 0.0 || b >= 0.0 || a <= 0.0) return false;  // inside, or not approaching
  const double discriminant = b * b - a * c;
  if (discriminant < 0.0) return false;
  // c / (-b + root) is the nearer root, without the cancellation of (-b - root) / a.
  const double t = c / (-b + std::sqrt(discriminant));
  if (t > 1.0) return false;
  entry.t = t;
  entry.normal = Unit(f + s.delta * t);
  return true;
}

// The entry through the side of a cylinder about the segment a -> b (its round
// surface between the end planes); the ends are the caps' concern.
bool EnterCylinderSide(const Segment& s, const D3& a, const D3& b, double radius, Entry& entry) {
  const D3 axis = b - a;
  const double length = std::sqrt(Dot(axis, axis));
  if (length <= 0.0) return false;
  const D3 u = axis * (1.0 / length);
  const D3 f = s.start - a;
  const D3 fp = f - u * Dot(f, u);
  const D3 dp = s.delta - u * Dot(s.delta, u);
  const double qa = Dot(dp, dp);
  const double qb = Dot(fp, dp);
  const double qc = Dot(fp, fp) - radius * radius;
  if (qc < 0.0 || qb >= 0.0 || qa <= 0.0) return false;
  const double discriminant = qb * qb - qa * qc;
  if (discriminant < 0.0) return false;
  const double t = qc / (-qb + std::sqrt(discriminant));
  if (t > 1.0) return false;
  const double along = Dot(f + s.delta * t, u);
  if (along < 0.0 || along > length) return false;
  entry.t = t;
  entry.normal = Unit(fp + dp * t);
  return true;
}

double SegmentDistanceSquared(const D3& p, const D3& a, const D3& b) {
  const D3 axis = b - a;
  const double length2 = Dot(axis, axis);
  double along = length2 > 0.0 ? Dot(p - a, axis) / length2 : 0.0;
  along = along < 0.0 ? 0.0 : (along > 1.0 ? 1.0 : along);
  const D3 off = p - (a + axis * along);
  return Dot(off, off);
}

// A capsule is its side and its two end spheres; a segment starting outside all
// three enters the capsule where it enters the first of them.
bool EnterCapsule(const Segment& s, const D3& a, const D3& b, double radius, Entry& entry) {
  if (SegmentDistanceSquared(s.start, a, b) < radius * radius) return false;
  bool found = false;
  Entry piece;
  if (EnterCylinderSide(s, a, b, radius, piece)) KeepNearer(entry, found, piece);
  if (EnterSphere(s, a, radius, piece)) KeepNearer(entry, found, piece);
  if (EnterSphere(s, b, radius, piece)) KeepNearer(entry, found, piece);
  return found;
}

// The entry into the axis-aligned box of half extents h about the origin (slabs).
// A segment starting inside gets no entry.
bool EnterAlignedBox(const Segment& s, const D3& h, Entry& entry) {
  double enter = -1.0, leave = 2.0;
  int enterAxis = -1;
  double enterSign = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    const double p = Component(s.start, axis);
    const double d = Component(s.delta, axis);
    const double half = Component(h, axis);
    if (d == 0.0) {
      if (p < -half || p > half) return false;
      continue;
    }
    const double near = ((d > 0.0 ? -half : half) - p) / d;
    const double far = ((d > 0.0 ? half : -half) - p) / d;
    if (near > enter) {
      enter = near;
      enterAxis = axis;
      enterSign = d > 0.0 ? -1.0 : 1.0;
    }
    if (far < leave) leave = far;
    if (enter > leave) return false;
  }
  if (enterAxis < 0 || enter < 0.0 || enter > 1.0) return false;
  entry.t = enter;
  entry.normal = Axis(enterAxis, enterSign);
  return true;
}

double RoundedBoxDistance(const D3& p, const D3& h, double radius) {
  double outside = 0.0, inside = -1e300;
  for (int axis = 0; axis < 3; ++axis) {
    const double excess = std::fabs(Component(p, axis)) - Component(h, axis);
    if (excess > 0.0) outside += excess * excess;
    if (excess > inside) inside = excess;
  }
  return (outside > 0.0 ? std::sqrt(outside) : (inside < 0.0 ? inside : 0.0)) - radius;
}

// A box of half extents h rounded by a radius is the union of three boxes (h grown by
// the radius along one axis each) and the capsules of its twelve edges; a segment
// starting outside enters it where it enters the first of them.
bool EnterBox(const Segment& s, const D3& h, double radius, Entry& entry) {
  if (radius <= 0.0) return EnterAlignedBox(s, h, entry);
  if (RoundedBoxDistance(s.start, h, radius) < 0.0) return false;
  const D3 grown = h + D3{radius, radius, radius};
  Entry piece;
  if (!EnterAlignedBox(s, grown, piece) && RoundedBoxDistance(s.start, grown, 0.0) >= 0.0) return false;
  bool found = false;
  for (int axis = 0; axis < 3; ++axis) {
    if (EnterAlignedBox(s, h + Axis(axis, radius), piece)) KeepNearer(entry, found, piece);
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int corner = 0; corner < 4; ++corner) {
      const D3 side = Axis(u, (corner & 1) ? Component(h, u) : -Component(h, u)) +
                      Axis(v, (corner & 2) ? Component(h, v) : -Component(h, v));
      const D3 a = side - Axis(axis, Component(h, axis));
      const D3 b = side + Axis(axis, Component(h, axis));
      if (EnterCapsule(s, a, b, radius, piece)) KeepNearer(entry, found, piece);
    }
  }
  return found;
}

// Clips the segment by the hull's planes (outward normals, n.p + d <= 0 inside).
bool EnterHull(const Segment& s, const std::vector<std::array<double, 4>>& planes, Entry& entry) {
  double enter = -1.0, leave = 2.0;
  int enterPlane = -1;
  for (size_t i = 0; i < planes.size(); ++i) {
    const D3 n{planes[i][0], planes[i][1], planes[i][2]};
    const double distance = Dot(n, s.start) + planes[i][3];
    const double approach = Dot(n, s.delta);
    if (approach == 0.0) {
      if (distance > 0.0) return false;
      continue;
    }
    const double t = -distance / approach;
    if (approach < 0.0) {
      if (t > enter) {
        enter = t;
        enterPlane = static_cast<int>(i);
      }
    } else if (t < leave) {
      leave = t;
    }
    if (enter > leave) return false;
  }
  if (enterPlane < 0 || enter < 0.0 || enter > 1.0) return false;
  entry.t = enter;
  entry.normal = D3{planes[enterPlane][0], planes[enterPlane][1], planes[enterPlane][2]};
  return true;
}

// The entry into a shape other than a list, in the shape's frame.
bool EnterShape(const ShapeRecord& shape, const Segment& s, Entry& entry) {
  switch (shape.kind) {
    case ShapeKind::Box: return EnterBox(s, FromBtD(shape.halfExtents), shape.radius, entry);
    case ShapeKind::Sphere: return EnterSphere(s, D3{}, shape.radius, entry);
    case ShapeKind::Capsule:
      return EnterCapsule(s, FromBtD(shape.capsuleA), FromBtD(shape.capsuleB), shape.radius, entry);
    case ShapeKind::ConvexVertices: return EnterHull(s, shape.planes, entry);
    case ShapeKind::Transform: {
      const ShapeRecord* child = FindShape(shape.child);
      if (child == nullptr) return false;
      const Frame frame = FrameOf(shape.transform);
      if (!EnterShape(*child, IntoFrame(frame, s), entry)) return false;
      entry.normal = Rotate(frame, entry.normal);
      return true;
    }
    default: return false;
  }
}

void Report(ExactRaySink& sink, const Entry& entry, const Frame& frame, uint32_t key, ShapeId leaf) {
  if (entry.t > sink.MaxFraction()) return;
  ExactRayHit hit;
  hit.fraction = entry.t;
  hit.normal = ToBtF(Unit(Rotate(frame, entry.normal)));
  hit.shapeKey = key;
  hit.leaf = leaf;
  sink.AddHit(hit);
}

}  // namespace

void CastExactRay(ShapeId shape, const btTransform& transform, const btVector3& from, const btVector3& to,
                  ExactRaySink& sink) {
  const ShapeRecord* record = FindShape(shape);
  if (record == nullptr || !record->exactRays) return;
  const Frame frame = FrameOf(transform);
  const Segment outer{FromBtD(from), FromBtD(to) - FromBtD(from)};
  const Segment local = IntoFrame(frame, outer);
  Entry entry;
  if (record->kind != ShapeKind::List) {
    if (EnterShape(*record, local, entry)) Report(sink, entry, frame, 0xFFFFFFFFu, shape);
    return;
  }
  for (size_t i = 0; i < record->children.size(); ++i) {
    if (!sink.AcceptsChild(record->childFilterInfos[i])) continue;
    const ShapeRecord* child = FindShape(record->children[i]);
    if (child != nullptr && EnterShape(*child, local, entry)) {
      Report(sink, entry, frame, static_cast<uint32_t>(i), record->children[i]);
    }
  }
}

}  // namespace kestrel::physics::detail
