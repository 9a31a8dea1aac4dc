// Ray hits against the exact surfaces: a world of some three hundred boxes (sharp and
// rounded), spheres, capsules, convex hulls, transformed shapes, lists of them and a
// mesh, at random places and turns, met by random rays. Each hit the kit reports,
// through the closest-hit and the all-hits collectors, must lie within 1e-5 units of
// the exact entry point, found here independently: by marching along the ray with
// each shape's distance function in double precision (never farther than the
// distance to the surface, so no surface is stepped over).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/physics/Physics.h"

namespace {

using namespace kestrel::physics;

struct D3 {
  double x = 0.0, y = 0.0, z = 0.0;
};
D3 operator+(const D3& a, const D3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(const D3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const D3& a) { return std::sqrt(Dot(a, a)); }
D3 Cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
D3 Of(const Vec3& v) { return {v.x, v.y, v.z}; }

// A rigid pose from a position and a kit quaternion (normalised here in double).
struct Pose {
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  D3 t;
  static Pose Of(const Vec3& position, const Quat& q) {
    Pose pose;
    const double n = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    const double x = q.x / n, y = q.y / n, z = q.z / n, w = q.w / n;
    pose.r[0][0] = 1 - 2 * (y * y + z * z), pose.r[0][1] = 2 * (x * y - z * w), pose.r[0][2] = 2 * (x * z + y * w);
    pose.r[1][0] = 2 * (x * y + z * w), pose.r[1][1] = 1 - 2 * (x * x + z * z), pose.r[1][2] = 2 * (y * z - x * w);
    pose.r[2][0] = 2 * (x * z - y * w), pose.r[2][1] = 2 * (y * z + x * w), pose.r[2][2] = 1 - 2 * (x * x + y * y);
    pose.t = {position.x, position.y, position.z};
    return pose;
  }
  // The point in the posed thing's own frame.
  D3 Inverse(const D3& p) const {
    const D3 d = p - t;
    return {r[0][0] * d.x + r[1][0] * d.y + r[2][0] * d.z, r[0][1] * d.x + r[1][1] * d.y + r[2][1] * d.z,
            r[0][2] * d.x + r[1][2] * d.y + r[2][2] * d.z};
  }
  Pose Then(const Pose& inner) const {  // this * inner
    Pose pose;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        pose.r[i][j] = r[i][0] * inner.r[0][j] + r[i][1] * inner.r[1][j] + r[i][2] * inner.r[2][j];
      }
    }
    pose.t = D3{r[0][0] * inner.t.x + r[0][1] * inner.t.y + r[0][2] * inner.t.z,
                r[1][0] * inner.t.x + r[1][1] * inner.t.y + r[1][2] * inner.t.z,
                r[2][0] * inner.t.x + r[2][1] * inner.t.y + r[2][2] * inner.t.z} +
             t;
    return pose;
  }
};

// A lower bound of the distance from a point to the solid (exact for the round
// shapes), negative inside.
using DistanceFunction = std::function<double(const D3&)>;

DistanceFunction BoxDistance(const D3& half, double radius) {
  return [half, radius](const D3& p) {
    const D3 q{std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z};
    const D3 outside{std::max(q.x, 0.0), std::max(q.y, 0.0), std::max(q.z, 0.0)};
    return Length(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0) - radius;
  };
}
DistanceFunction CapsuleDistance(const D3& a, const D3& b, double radius) {
  return [a, b, radius](const D3& p) {
    const D3 axis = b - a;
    const double length2 = Dot(axis, axis);
    const double s = length2 > 0 ? std::clamp(Dot(p - a, axis) / length2, 0.0, 1.0) : 0.0;
    return Length(p - (a + axis * s)) - radius;
  };
}
// The hull's planes found by brute force from its points: every plane through three
// of them with all the points on one side.
DistanceFunction HullDistance(const std::vector<D3>& points) {
  std::vector<std::pair<D3, double>> planes;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      for (size_t k = j + 1; k < n; ++k) {
        D3 normal = Cross(points[j] - points[i], points[k] - points[i]);
        const double length = Length(normal);
        if (length < 1e-9) continue;
        normal = normal * (1.0 / length);
        double above = 0, below = 0;
        for (const D3& p : points) {
          const double s = Dot(normal, p - points[i]);
          above = std::max(above, s);
          below = std::min(below, s);
        }
        if (above <= 1e-9) planes.emplace_back(normal, -Dot(normal, points[i]));
        if (below >= -1e-9) planes.emplace_back(normal * -1.0, Dot(normal, points[i]));
      }
    }
  }
  return [planes](const D3& p) {
    double worst = -1e300;
    for (const auto& [normal, distance] : planes) worst = std::max(worst, Dot(normal, p) + distance);
    return worst;
  };
}

// One part of an object that a ray may hit: its distance function in its own frame,
// its pose in the world, a bounding sphere and the shape key the kit reports for it.
struct Part {
  DistanceFunction distance;
  Pose pose;
  D3 centre;
  double radius = 0.0;
  uint32_t key = 0xFFFFFFFFu;
};
struct Solid {
  ObjectId body = 0;
  std::vector<Part> parts;
};

struct Random {
  uint32_t state = 12345u;
  double Uniform(double low, double high) {
    state = state * 1664525u + 1013904223u;
    return low + (high - low) * (state >> 8) / double(1u << 24);
  }
  int Below(int n) { return static_cast<int>(Uniform(0, n)) % n; }
  Quat Turn() {
    Quat q{float(Uniform(-1, 1)), float(Uniform(-1, 1)), float(Uniform(-1, 1)), float(Uniform(-1, 1))};
    if (Below(8) == 0) q = Quat{};  // some stay upright
    return q;
  }
};

// An exact hit the marcher found: the object, the part's key and the fraction.
struct ExactHit {
  ObjectId body;
  uint32_t key;
  double fraction;
};

class ExactRays : public ::testing::Test {
 protected:
  void SetUp() override { world = CreateWorld(WorldCinfo{}); }
  void TearDown() override { DestroyWorld(world); }

  // A shape made by the kit, with the part description of what it is.
  struct Made {
    ShapeId shape;
    DistanceFunction distance;
    double radius;  // of a sphere about its own origin holding it
  };
  Made MakePrimitive(Random& random) {
    switch (random.Below(5)) {
      case 0: {
        const D3 half{random.Uniform(0.05, 1.5), random.Uniform(0.05, 1.5), random.Uniform(0.05, 1.5)};
        const double rounding = random.Below(2) == 0 ? 0.0 : random.Uniform(0.02, 0.2);
        const Vec3 h{float(half.x), float(half.y), float(half.z)};
        return {CreateBoxShape(h, float(rounding)), BoxDistance(Of(h), float(rounding)), Length(Of(h)) + rounding};
      }
      case 1: {
        const float r = float(random.Uniform(0.1, 1.5));
        return {CreateSphereShape(r), CapsuleDistance({}, {}, r), r};
      }
      case 2: {
        Vec3 a{float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1))};
        Vec3 b{float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1))};
        if (random.Below(3) == 0) {  // along z about the origin, as the game's capsules lie
          a = {0.0f, 0.0f, a.z};
          b = {0.0f, 0.0f, -a.z};
        }
        const float r = float(random.Uniform(0.1, 0.8));
        return {CreateCapsuleShape(a, b, r), CapsuleDistance(Of(a), Of(b), r), std::max(Length(Of(a)), Length(Of(b))) + r};
      }
      default: {
        std::vector<Vec3> points;
        std::vector<D3> exact;
        const int count = 6 + random.Below(10);
        for (int i = 0; i < count; ++i) {
          const Vec3 p{float(random.Uniform(-1.5, 1.5)), float(random.Uniform(-1.5, 1.5)),
                       float(random.Uniform(-1.5, 1.5))};
          points.push_back(p);
          exact.push_back(Of(p));
        }
        const ShapeId hull = CreateConvexVerticesShape(points.data(), count);
        return {hull, HullDistance(exact), 1.5 * std::sqrt(3.0)};
      }
    }
  }

  void AddSolid(Random& random) {
    Solid solid;
    const Vec3 position{float(random.Uniform(-20, 20)), float(random.Uniform(-20, 20)), float(random.Uniform(0, 10))};
    const Quat turn = random.Turn();
    const Pose pose = Pose::Of(position, turn);
    ShapeId shape = 0;
    const int kind = random.Below(4);
    if (kind <= 1) {  // a primitive
      const Made made = MakePrimitive(random);
      shape = made.shape;
      solid.parts.push_back({made.distance, pose, pose.t, made.radius, 0xFFFFFFFFu});
    } else if (kind == 2) {  // a primitive under a transform
      const Made made = MakePrimitive(random);
      const Vec3 offset{float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1)), float(random.Uniform(-1, 1))};
      const Quat inner = random.Turn();
      shape = CreateTransformShape(made.shape, inner, offset);
      const Pose placed = pose.Then(Pose::Of(offset, inner));
      solid.parts.push_back({made.distance, placed, placed.t, made.radius, 0xFFFFFFFFu});
    } else {  // a list of parts, some under transforms
      const int count = 2 + random.Below(4);
      std::vector<ShapeId> children;
      for (int i = 0; i < count; ++i) {
        const Made made = MakePrimitive(random);
        Pose placed = pose;
        ShapeId child = made.shape;
        if (random.Below(2) == 0) {
          const Vec3 offset{float(random.Uniform(-2, 2)), float(random.Uniform(-2, 2)), float(random.Uniform(-2, 2))};
          const Quat inner = random.Turn();
          child = CreateTransformShape(made.shape, inner, offset);
          placed = pose.Then(Pose::Of(offset, inner));
        }
        children.push_back(child);
        solid.parts.push_back({made.distance, placed, placed.t, made.radius, static_cast<uint32_t>(i)});
      }
      shape = CreateListShape(children.data(), nullptr, count);
      for (ShapeId child : children) RemoveShapeReference(child);
    }
    solid.body = Fixed(shape, position, turn);
    solids.push_back(std::move(solid));
  }

  // A tilted square of 8 x 8 quads of two triangles, keyed by triangle, reaching
  // beyond every ray (the engine takes a hit a hair outside a triangle's edge as on
  // it, which the mesh's outer edges would show).
  void AddMesh() {
    std::vector<Vec3> vertices;
    for (int i = 0; i <= 8; ++i) {
      for (int j = 0; j <= 8; ++j) vertices.push_back({-40.0f + 10.0f * i, -40.0f + 10.0f * j, -4.0f + 0.5f * i});
    }
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < 8; ++i) {
      for (uint32_t j = 0; j < 8; ++j) {
        const uint32_t v = i * 9 + j;
        indices.insert(indices.end(), {v, v + 9, v + 10, v, v + 10, v + 1});
      }
    }
    const ShapeId mesh = CreateMeshShape(vertices.data(), static_cast<int>(vertices.size()), indices.data(), 128);
    mesh_ = Fixed(mesh, {}, Quat{});
    meshVertices = vertices;
    meshIndices = indices;
  }

  ObjectId Fixed(ShapeId shape, const Vec3& position, const Quat& turn) {
    RigidBodyCinfo cinfo;
    cinfo.shape = shape;
    cinfo.position = position;
    cinfo.rotation = turn;
    cinfo.motionType = MOTION_FIXED;
    const ObjectId body = CreateRigidBody(cinfo);
    RemoveShapeReference(shape);
    AddEntity(world, body);
    return body;
  }

  // The exact hits of the segment, nearest first; false when a marcher could not
  // decide (a ray grazing a surface within a hair).
  bool ExactHits(const D3& from, const D3& to, std::vector<ExactHit>& hits) const {
    hits.clear();
    const D3 delta = to - from;
    const double length = Length(delta);
    for (const Solid& solid : solids) {
      for (const Part& part : solid.parts) {
        // Where the segment runs through the part's bounding sphere.
        const D3 f = from - part.centre;
        const double b = Dot(f, delta) / (length * length);
        const double c = (Dot(f, f) - part.radius * part.radius) / (length * length);
        const double discriminant = b * b - c;
        if (discriminant < 0) continue;
        const double enter = -b - std::sqrt(discriminant), leave = -b + std::sqrt(discriminant);
        if (leave < 0 || enter > 1) continue;
        if (part.distance(part.pose.Inverse(from)) < 0) continue;  // starts inside: no hit
        double t = std::max(enter, 0.0);
        int steps = 0;
        for (; steps < 100000 && t <= 1.0; ++steps) {
          const double d = part.distance(part.pose.Inverse(from + delta * t));
          if (d < 1e-11) break;
          t += d / length;
        }
        if (steps == 100000) return false;
        if (t <= 1.0) hits.push_back({solid.body, part.key, t});
      }
    }
    // The mesh, triangle by triangle (both faces).
    std::vector<ExactHit> meshHits;
    for (size_t i = 0; i < meshIndices.size(); i += 3) {
      const D3 a = Of(meshVertices[meshIndices[i]]), b = Of(meshVertices[meshIndices[i + 1]]),
               c = Of(meshVertices[meshIndices[i + 2]]);
      const D3 n = Cross(b - a, c - a);
      const double approach = Dot(n, delta);
      if (approach == 0) continue;
      const double t = Dot(n, a - from) / approach;
      if (t < 0 || t > 1) continue;
      const D3 p = from + delta * t;
      if (Dot(Cross(b - a, p - a), n) < 0 || Dot(Cross(c - b, p - b), n) < 0 || Dot(Cross(a - c, p - c), n) < 0) {
        continue;
      }
      if (!meshHits.empty() && std::fabs(meshHits.back().fraction - t) < 1e-9) continue;  // a shared edge
      meshHits.push_back({mesh_, static_cast<uint32_t>(i / 3), t});
    }
    hits.insert(hits.end(), meshHits.begin(), meshHits.end());
    std::sort(hits.begin(), hits.end(), [](const ExactHit& x, const ExactHit& y) { return x.fraction < y.fraction; });
    return true;
  }

  // A ray through an edge the mesh's triangles share meets both of them, and the kit
  // may report either or both: one place is kept.
  std::vector<RayHit> KitHits(const AllRayHitCollector& all) const {
    std::vector<RayHit> hits;
    for (int i = 0; i < all.numHits; ++i) {
      const RayHit& hit = all.hits[i];
      if (!hits.empty() && hit.rootCollidable == mesh_ && hits.back().rootCollidable == mesh_ &&
          std::fabs(hit.hitFraction - hits.back().hitFraction) < 1e-6f) {
        continue;
      }
      hits.push_back(hit);
    }
    return hits;
  }

  WorldId world = 0;
  std::vector<Solid> solids;
  ObjectId mesh_ = 0;
  std::vector<Vec3> meshVertices;
  std::vector<uint32_t> meshIndices;
};

constexpr int kSolids = 304;  // and the mesh
constexpr int kRays = 4000;
// Units along the ray. A ray that grazes a surface (meets it within 6 degrees of its
// plane) finds its entry ill-conditioned: the body's pose, which the kit holds in
// single precision, places the surface a few parts in ten million off the pose here,
// and the ray turns that into 1 / sin(angle) times as much along it. There the hit
// must lie within the tolerance of the surface instead.
constexpr double kTolerance = 1e-5;
// The mesh is the engine's, whose single-precision ray test is good to a few parts
// in ten million of the ray's length.
constexpr double kGrazing = 0.1045285;  // sin 6 degrees
constexpr double kMeshTolerancePerUnit = 4e-7;
double Tolerance(const RayHit& hit, const D3& direction, double length, ObjectId mesh) {
  const double incidence = std::fabs(Dot(Of(hit.normal), direction));
  const double tolerance = incidence >= kGrazing ? kTolerance : kTolerance / std::max(incidence, 1e-3);
  return hit.rootCollidable == mesh ? std::max(tolerance, kMeshTolerancePerUnit * length) : tolerance;
}

TEST_F(ExactRays, HitsThroughBothCollectorsLieOnTheExactSurfaces) {
  Random random;
  for (int i = 0; i < kSolids; ++i) AddSolid(random);
  AddMesh();
  int undecided = 0, hitRays = 0;
  std::vector<ExactHit> exact;
  for (int ray = 0; ray < kRays && !HasFailure(); ++ray) {
    const D3 from{random.Uniform(-25, 25), random.Uniform(-25, 25), random.Uniform(-4, 14)};
    D3 to{random.Uniform(-25, 25), random.Uniform(-25, 25), random.Uniform(-4, 14)};
    if (ray % 2 == 0) {  // aimed through a solid's middle
      const Solid& target = solids[random.Below(kSolids)];
      to = from + (target.parts[0].centre - from) * random.Uniform(1.0, 2.0);
    }
    WorldRayCastInput input;
    input.from = {float(from.x), float(from.y), float(from.z)};
    input.to = {float(to.x), float(to.y), float(to.z)};
    const D3 start = Of(input.from), end = Of(input.to);
    if (!ExactHits(start, end, exact)) {
      ++undecided;
      continue;
    }
    const double length = Length(end - start);
    ClosestRayHitCollector closest;
    CastRay(world, input, closest);
    AllRayHitCollector all;
    CastRay(world, input, all);
    all.SortHits();
    const std::vector<RayHit> hits = KitHits(all);
    SCOPED_TRACE(testing::Message() << "ray " << ray);
    ASSERT_EQ(closest.HasHit(), !exact.empty());
    if (all.numHits < AllRayHitCollector::kMaxHits) {
      ASSERT_EQ(hits.size(), exact.size());
    }
    if (exact.empty()) continue;
    ++hitRays;
    const D3 direction = (end - start) * (1.0 / length);
    EXPECT_NEAR(closest.hit.hitFraction * length, exact[0].fraction * length, Tolerance(closest.hit, direction, length, mesh_));
    for (size_t i = 0; i < hits.size() && i < exact.size(); ++i) {
      const RayHit& hit = hits[i];
      EXPECT_NEAR(hit.hitFraction * length, exact[i].fraction * length, Tolerance(hit, direction, length, mesh_)) << "hit " << i;
      // The object and part hit: the exact hit of that part lies at the same place (on
      // the mesh, of either triangle at a shared edge).
      const bool found = std::any_of(exact.begin(), exact.end(), [&](const ExactHit& e) {
        return e.body == hit.rootCollidable && (e.key == hit.shapeKey || e.body == mesh_) &&
               std::fabs(e.fraction - hit.hitFraction) * length <= Tolerance(hit, direction, length, mesh_);
      });
      EXPECT_TRUE(found) << "hit " << i << " on object " << hit.rootCollidable << " part " << hit.shapeKey;
    }
  }
  EXPECT_LT(undecided, kRays / 100);
  EXPECT_GT(hitRays, kRays / 2);
}

}  // namespace
