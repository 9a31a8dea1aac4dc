// Shapes: the engine's primitive, compound and mesh shapes behind shape handles, with
// the hull planes and volumes the engine does not give.

#include <libqhull_r/qhull_ra.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/os/OSReport.h"
#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics {
namespace detail {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Callers hold TableLock, as the table does no locking of its own.
HandleTable<ShapeRecord>& Shapes() {
  static HandleTable<ShapeRecord> shapes("shape");
  return shapes;
}

// Gives the finished record its handle; the one reference a record starts with goes to whoever
// receives it. When the table is full the result is 0 and the record is destroyed. It takes
// TableLock, so it must not be called with that lock held.
ShapeId Register(std::unique_ptr<ShapeRecord> record) {
  record->shape->setUserPointer(nullptr);
  std::lock_guard<std::mutex> lock(TableLock());
  return Shapes().Add(std::move(record));
}

std::unique_ptr<ShapeRecord> NewRecord(ShapeKind kind) {
  auto record = std::make_unique<ShapeRecord>();
  record->kind = kind;
  return record;
}

}  // namespace

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// A refused shape handle is reported while TableLock is held, so this must not look up a handle
// itself.
void ReportRefusedHandle(const char* kind, uint32_t handle) {
  OSReport("physics: %s handle 0x%08x refused: it names no live %s\n", kind, handle, kind);
}

// The lock covers only the lookup: the pointer is used after its release and stays good only while
// a reference keeps the shape alive.
ShapeRecord* FindShape(ShapeId id) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Shapes().Find(id);
}

// Callers multiply their own transform by the placement. It is the identity for every shape but an
// off-axis capsule, so they need no separate case for it.
btCollisionShape* PlacedShapeOf(const ShapeRecord& child, btTransform& placement) {
  placement = child.placement;
  if (child.kind == ShapeKind::Capsule && child.child != 0) {
    if (const ShapeRecord* inner = FindShape(child.child)) return inner->shape.get();
  }
  return child.shape.get();
}

// Goes down one level only: an index outside the list, such as -1, gives back the list itself, and
// a child that is a transform comes back as the transform.
ShapeId LeafShape(ShapeId shape, int childIndex) {
  const ShapeRecord* record = FindShape(shape);
  if (record != nullptr && record->kind == ShapeKind::List && childIndex >= 0 &&
      childIndex < static_cast<int>(record->children.size())) {
    return record->children[childIndex];
  }
  return shape;
}

uint32_t ChildFilterInfo(ShapeId shape, int childIndex, uint32_t ownInfo) {
  const ShapeRecord* record = FindShape(shape);
  if (record != nullptr && record->kind == ShapeKind::List && childIndex >= 0 &&
      childIndex < static_cast<int>(record->childFilterInfos.size())) {
    return record->childFilterInfos[childIndex];
  }
  return ownInfo;
}

}  // namespace detail

using namespace detail;

ShapeId CreateBoxShape(const Vec3& halfExtents, float convexRadius) {
  auto record = NewRecord(ShapeKind::Box);
  // A negative or NaN radius fails the comparison and becomes 0.
  const float radius = convexRadius > 0.0f ? convexRadius : 0.0f;
  const btVector3 total(std::fabs(halfExtents.x) + radius, std::fabs(halfExtents.y) + radius,
                        std::fabs(halfExtents.z) + radius);
  // Bullet counts the margin as part of a box's half extents, so the radius is added first: half
  // extents of 1 with a radius of 0.5 give 1.5. setMargin then shrinks or grows the inner core and
  // keeps that outer size.
  auto box = std::make_unique<btBoxShape>(total);
  box->setMargin(radius);
  record->halfExtents = btVector3(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
  record->radius = radius;
  // The rounded edges are not taken off: the same box counts as 8 * 1.5 * 1.5 * 1.5 = 27.
  record->volume = 8.0f * total.x() * total.y() * total.z();
  record->shape = std::move(box);
  return Register(std::move(record));
}

ShapeId CreateSphereShape(float radius) {
  auto record = NewRecord(ShapeKind::Sphere);
  const float r = std::fabs(radius);
  record->shape = std::make_unique<btSphereShape>(r);
  record->radius = r;
  record->volume = 4.0f / 3.0f * kPi * r * r * r;
  return Register(std::move(record));
}

ShapeId CreateCapsuleShape(const Vec3& vertexA, const Vec3& vertexB, float radius) {
  auto record = NewRecord(ShapeKind::Capsule);
  const float r = std::fabs(radius);
  const btVector3 a = ToBt(vertexA), b = ToBt(vertexB);
  const btVector3 axis = b - a;
  const float height = axis.length();
  record->radius = r;
  record->capsuleA = a;
  record->capsuleB = b;
  // A cylinder between the end points plus two half spheres: radius 1 and height 2 give about 6.28
  // + 4.19 = 10.47.
  record->volume = kPi * r * r * height + 4.0f / 3.0f * kPi * r * r * r;
  // Bullet's capsule height is the distance between the end centres, without the caps, just as
  // measured here.
  std::unique_ptr<btCollisionShape> capsule = std::make_unique<btCapsuleShapeZ>(r, height);
  const btVector3 centre = (a + b) * 0.5f;
  // A capsule about the origin along z (either way: it is symmetric) is the engine's
  // own capsule.
  const bool alongZ = axis.x() == 0.0f && axis.y() == 0.0f;
  // Equal end points also count as along z, so a zero-length capsule at the origin takes this
  // path.
  if (centre.length2() == 0.0f && alongZ) {
    record->shape = std::move(capsule);
    return Register(std::move(record));
  }
  btQuaternion turn = btQuaternion::getIdentity();
  // Finds the turn that takes z onto the axis. For ends (0,0,0) and (2,0,0) the direction is x,
  // the cross product y and the dot product 0, so the turn is a quarter circle about y and the
  // centre (1,0,0).
  if (height > 0.0f && !alongZ) {
    const btVector3 direction = axis / height;
    const btVector3 zAxis(0, 0, 1);
    const btVector3 cross = zAxis.cross(direction);
    const float dot = zAxis.dot(direction);
    // Close to parallel, the cross product is too short to give a reliable rotation axis: pointing
    // up needs no turn, pointing down gets a half turn about x.
    if (cross.length2() > 1e-12f) {
      turn = btQuaternion(cross.normalized(), std::acos(btClamped(dot, -1.0f, 1.0f)));
    } else if (dot < 0.0f) {
      turn = btQuaternion(btVector3(1, 0, 0), kPi);
    }
  }
  // Elsewhere a one-child compound places it; the compound's record holds the
  // capsule's own record as its child.
  auto inner = NewRecord(ShapeKind::Capsule);
  // The inner record gets only the engine shape; the radius, end points and volume stay on the
  // outer record, whose handle the caller receives.
  inner->shape = std::move(capsule);
  record->placement = btTransform(turn, centre);
  auto compound = std::make_unique<btCompoundShape>(false, 1);
  compound->addChildShape(record->placement, inner->shape.get());
  record->shape = std::move(compound);
  // The inner record's first reference belongs to the outer record, and RemoveShapeReference gives
  // it up. The compound points at the inner shape without owning it, so the inner record has to
  // outlive the outer.
  record->child = Register(std::move(inner));
  return Register(std::move(record));
}

ShapeId CreateConvexVerticesShape(const Vec3* points, int count) {
  if (points == nullptr || count < 4) return 0;
  std::vector<coordT> coordinates;
  coordinates.reserve(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i) {
    coordinates.push_back(points[i].x);
    coordinates.push_back(points[i].y);
    coordinates.push_back(points[i].z);
  }
  static FILE* quiet = std::fopen("/dev/null", "w");
  qhT qhData;
  qhT* qh = &qhData;
  // The state sits on the stack uninitialised, and qh_new_qhull needs it cleared first.
  qh_zero(qh, quiet);
  char command[] = "qhull";
  auto record = NewRecord(ShapeKind::ConvexVertices);
  auto hull = std::make_unique<btConvexHullShape>();
  // False tells qhull that it does not own the coordinates, so the vector must outlive the hull.
  // Points that all lie in one plane make the call fail with a nonzero code.
  const int failed = qh_new_qhull(qh, 3, count, coordinates.data(), False, command, nullptr, quiet);
  if (failed == 0) {
    // qh_getarea fills totvol, so it has to run before the volume is read.
    qh_getarea(qh, qh->facet_list);
    record->volume = static_cast<float>(qh->totvol);
    facetT* facet;
    // qhull's loop macros use local variables named qh, facet and vertex, so these names cannot be
    // changed.
    FORALLfacets {
      record->planes.push_back({facet->normal[0], facet->normal[1], facet->normal[2], facet->offset});
    }
    vertexT* vertex;
    // Only the points qhull kept as corners go into the engine's hull; interior points are
    // dropped.
    FORALLvertices {
      hull->addPoint(btVector3(static_cast<float>(vertex->point[0]), static_cast<float>(vertex->point[1]),
                               static_cast<float>(vertex->point[2])),
                     false);
    }
  }
  // Runs after a failure too, since a failed build still holds memory. The first call frees the
  // long blocks, the second the pool of short ones.
  qh_freeqhull(qh, !qh_ALL);
  int shortLeft = 0, longLeft = 0;
  qh_memfreeshort(qh, &shortLeft, &longLeft);
  if (failed != 0 || hull->getNumPoints() < 4) return 0;
  hull->recalcLocalAabb();
  // Bullet's default margin would swell the hull past its points.
  hull->setMargin(0.0f);
  record->shape = std::move(hull);
  return Register(std::move(record));
}

ShapeId CreateTransformShape(ShapeId child, const Quat& rotation, const Vec3& translation) {
  ShapeRecord* childRecord = FindShape(child);
  if (childRecord == nullptr) return 0;
  auto record = NewRecord(ShapeKind::Transform);
  // The child's count is not raised here, though RemoveShapeReference gives one up when the
  // transform is freed: the transform takes over a reference, where a list adds its own.
  record->child = child;
  btQuaternion q = ToBt(rotation);
  // A zero quaternion cannot be normalised, so it is taken as no rotation.
  q = q.length2() > 0.0f ? q.normalized() : btQuaternion::getIdentity();
  record->transform = btTransform(q, ToBt(translation));
  btTransform placement;
  btCollisionShape* placed = PlacedShapeOf(*childRecord, placement);
  auto compound = std::make_unique<btCompoundShape>(false, 1);
  // The child's placement applies first, then the transform: a capsule centred at (1,0,0) under a
  // plain translation of (5,0,0) lands at (6,0,0).
  compound->addChildShape(record->transform * placement, placed);
  record->shape = std::move(compound);
  record->volume = childRecord->volume;
  record->exactRays = childRecord->exactRays;
  return Register(std::move(record));
}

ShapeId CreateListShape(const ShapeId* children, const uint32_t* filterInfos, int count) {
  auto record = NewRecord(ShapeKind::List);
  auto compound = std::make_unique<btCompoundShape>(false, count > 0 ? count : 1);
  std::vector<std::pair<ShapeRecord*, int>> transformChildren;
  for (int i = 0; i < count; ++i) {
    ShapeRecord* child = FindShape(children[i]);
    // A dead handle is skipped and later children move down: for {a, dead, c}, c gets index 1
    // while its filter info still comes from filterInfos[2].
    if (child == nullptr) continue;
    // This is also the child's index in the compound, because each pass adds one entry to both.
    const int index = static_cast<int>(record->children.size());
    btTransform placement;
    if (child->kind == ShapeKind::Transform) {
      const ShapeRecord* inner = FindShape(child->child);
      btCollisionShape* placed = PlacedShapeOf(*inner, placement);
      compound->addChildShape(child->transform * placement, placed);
      transformChildren.emplace_back(child, index);
    } else {
      btCollisionShape* placed = PlacedShapeOf(*child, placement);
      compound->addChildShape(placement, placed);
    }
    // One child without exact rays sends rays against the whole list through the engine.
    record->exactRays = record->exactRays && child->exactRays;
    ++child->references;
    record->children.push_back(children[i]);
    record->childFilterInfos.push_back(filterInfos != nullptr ? filterInfos[i] : 0u);
    // A plain sum: where children overlap, the shared space counts for each of them.
    record->volume += child->volume;
  }
  record->shape = std::move(compound);
  const ShapeId id = Register(std::move(record));
  // These entries need the list's handle, which exists only after Register. A transform listed
  // twice gets an entry for each index.
  for (auto& [child, index] : transformChildren) child->holders.emplace_back(id, index);
  return id;
}

namespace {

// A triangle with no area has no normal: the contact code would normalise a zero
// vector on it. It still keeps its index, so every other triangle's key stays the
// one the caller gave it.
bool IsFlatTriangle(const btVector3& a, const btVector3& b, const btVector3& c) {
  const btVector3 ab = b - a;
  const btVector3 ac = c - a;
  const btScalar scale = ab.length2() * ac.length2();
  // Compares the squared sine of the angle at a with a squared epsilon, so the triangle's size
  // does not matter. Corners at x = 0, 1 and 2 on one line give a cross product of 0 against a
  // scale of 4: flat. Negating the comparisons makes NaN corners count as flat too.
  return !(ab.cross(ac).length2() > SIMD_EPSILON * SIMD_EPSILON * scale) || !(scale > 0);
}

// The mesh's tree, handing contact queries only the triangles that have an area.
class MeshWithoutFlatTriangles : public btBvhTriangleMeshShape {
 public:
  // The flags are held by reference and live in the record that owns this shape. The two true
  // arguments ask for quantized bounds and for the tree to be built at once.
  MeshWithoutFlatTriangles(btStridingMeshInterface* mesh, const std::vector<uint8_t>& flat)
      : btBvhTriangleMeshShape(mesh, true, true), m_flat(flat) {}

  // Bullet's performRaycast and performConvexcast walk the tree on their own and do not pass
  // through this filter.
  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                           const btVector3& aabbMax) const override {
    struct SkipFlat : btTriangleCallback {
      SkipFlat(btTriangleCallback* inner, const std::vector<uint8_t>& flat) : inner(inner), flat(flat) {}
      void processTriangle(btVector3* triangle, int part, int index) override {
        // An index the flags do not cover is passed on rather than dropped.
        if (index < 0 || static_cast<size_t>(index) >= flat.size() || flat[index] == 0) {
          inner->processTriangle(triangle, part, index);
        }
      }
      btTriangleCallback* inner;
      const std::vector<uint8_t>& flat;
    };
    SkipFlat skip(callback, m_flat);
    btBvhTriangleMeshShape::processAllTriangles(&skip, aabbMin, aabbMax);
  }

 private:
  const std::vector<uint8_t>& m_flat;
};

}  // namespace

ShapeId CreateMeshShape(const Vec3* vertices, int vertexCount, const uint32_t* indices, int triangleCount) {
  if (vertices == nullptr || indices == nullptr || vertexCount <= 0 || triangleCount <= 0) return 0;
  // One index past the vertices refuses the whole mesh, as the engine would read outside the array
  // with it.
  for (int i = 0; i < triangleCount * 3; ++i) {
    if (indices[i] >= static_cast<uint32_t>(vertexCount)) return 0;
  }
  auto record = NewRecord(ShapeKind::Mesh);
  record->vertices.reserve(vertexCount);
  for (int i = 0; i < vertexCount; ++i) record->vertices.push_back(ToBt(vertices[i]));
  record->indices.assign(indices, indices + triangleCount * 3);
  // Bullet keeps these pointers instead of copying the data, so both vectors must be complete by
  // now and must not be resized later.
  record->meshArray = std::make_unique<btTriangleIndexVertexArray>(
      triangleCount, record->indices.data(), 3 * static_cast<int>(sizeof(int)), vertexCount,
      &record->vertices[0][0], static_cast<int>(sizeof(btVector3)));
  record->flatTriangles.resize(static_cast<size_t>(triangleCount));
  for (int i = 0; i < triangleCount; ++i) {
    const int* corner = &record->indices[3 * static_cast<size_t>(i)];
    record->flatTriangles[i] =
        IsFlatTriangle(record->vertices[corner[0]], record->vertices[corner[1]], record->vertices[corner[2]]) ? 1 : 0;
  }
  record->shape = std::make_unique<MeshWithoutFlatTriangles>(record->meshArray.get(), record->flatTriangles);
  record->exactRays = false;
  return Register(std::move(record));
}

void AddShapeReference(ShapeId shape) {
  if (ShapeRecord* record = FindShape(shape)) ++record->references;
}

void RemoveShapeReference(ShapeId shape) {
  ShapeRecord* record = FindShape(shape);
  if (record == nullptr || --record->references > 0) return;
  // Copied now, because the record is gone by the time the children are released.
  std::vector<ShapeId> released = record->children;
  if (record->child != 0) released.push_back(record->child);
  // A child may live on under another owner. A leftover entry would make
  // SetTransformShapeTransform look up a dead list and print a refusal at each move.
  for (ShapeId child : record->children) {
    if (ShapeRecord* childRecord = FindShape(child)) {
      std::erase_if(childRecord->holders, [shape](const auto& holder) { return holder.first == shape; });
    }
  }
  {
    // The lock ends with this block because the recursion below takes the same non-recursive
    // mutex. The parent is freed before its children since its compound still points at their
    // shapes.
    std::lock_guard<std::mutex> lock(TableLock());
    Shapes().Remove(shape);
  }
  for (ShapeId child : released) RemoveShapeReference(child);
}

ShapeKind GetShapeKind(ShapeId shape) {
  const ShapeRecord* record = FindShape(shape);
  return record ? record->kind : ShapeKind::None;
}

void SetShapeUserData(ShapeId shape, uintptr_t data) {
  if (ShapeRecord* record = FindShape(shape)) record->userData = data;
}

uintptr_t GetShapeUserData(ShapeId shape) {
  const ShapeRecord* record = FindShape(shape);
  return record ? record->userData : 0;
}

int GetNumListChildren(ShapeId list) {
  const ShapeRecord* record = FindShape(list);
  return record && record->kind == ShapeKind::List ? static_cast<int>(record->children.size()) : 0;
}

ShapeId GetListChild(ShapeId list, int index) {
  const ShapeRecord* record = FindShape(list);
  if (record == nullptr || record->kind != ShapeKind::List || index < 0 ||
      index >= static_cast<int>(record->children.size())) {
    return 0;
  }
  return record->children[index];
}

// 0 comes back both for a child whose info is 0 and when there is no such child.
uint32_t GetListChildFilterInfo(ShapeId list, int index) { return ChildFilterInfo(list, index, 0); }

void SetListChildFilterInfo(ShapeId list, int index, uint32_t filterInfo) {
  ShapeRecord* record = FindShape(list);
  if (record == nullptr || record->kind != ShapeKind::List || index < 0 ||
      index >= static_cast<int>(record->childFilterInfos.size())) {
    return;
  }
  // The info belongs to this list's entry alone; the same child in another list keeps its own.
  record->childFilterInfos[index] = filterInfo;
}

ShapeId GetTransformChild(ShapeId transform) {
  const ShapeRecord* record = FindShape(transform);
  // An off-axis capsule's record has a child too; the kind check keeps that internal handle from
  // callers.
  return record && record->kind == ShapeKind::Transform ? record->child : 0;
}

void SetTransformShapeTransform(ShapeId transform, const Quat& rotation, const Vec3& translation) {
  ShapeRecord* record = FindShape(transform);
  if (record == nullptr || record->kind != ShapeKind::Transform) return;
  btQuaternion q = ToBt(rotation);
  q = q.length2() > 0.0f ? q.normalized() : btQuaternion::getIdentity();
  record->transform = btTransform(q, ToBt(translation));
  btTransform placement = btTransform::getIdentity();
  if (const ShapeRecord* child = FindShape(record->child)) PlacedShapeOf(*child, placement);
  const btTransform placed = record->transform * placement;
  static_cast<btCompoundShape*>(record->shape.get())->updateChildTransform(0, placed, true);
  // Lists hold the inner shape at the composed place, not this transform's compound, so each entry
  // has to be moved separately. The last argument refreshes the compound's bounds.
  for (const auto& [holder, index] : record->holders) {
    if (ShapeRecord* list = FindShape(holder)) {
      static_cast<btCompoundShape*>(list->shape.get())->updateChildTransform(index, placed, true);
    }
  }
}

int GetConvexPlanes(ShapeId hull, Plane* planes, int capacity) {
  const ShapeRecord* record = FindShape(hull);
  if (record == nullptr) return 0;
  const int count = static_cast<int>(record->planes.size());
  // Writes at most `capacity` planes but returns the full number: with 6 planes and room for 4, it
  // fills 4 and returns 6. A capacity of 0 just asks for the count.
  for (int i = 0; i < count && i < capacity; ++i) {
    const auto& plane = record->planes[i];
    planes[i] = Plane{Vec3{static_cast<float>(plane[0]), static_cast<float>(plane[1]), static_cast<float>(plane[2])},
                      static_cast<float>(plane[3])};
  }
  return count;
}

float ComputeShapeVolume(ShapeId shape) {
  const ShapeRecord* record = FindShape(shape);
  // A mesh's volume is never computed, so it gives 0 just as a dead handle does.
  return record ? record->volume : 0.0f;
}

namespace {

struct ShapeRayCallback : btCollisionWorld::RayResultCallback {
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    // Lowering the closest fraction makes the engine pass over farther hits, so the last result
    // stored is the nearest.
    m_closestHitFraction = result.m_hitFraction;
    m_collisionObject = result.m_collisionObject;
    normal = normalInWorldSpace
                 ? result.m_hitNormalLocal
                 : m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    key = result.m_localShapeInfo ? static_cast<uint32_t>(result.m_localShapeInfo->m_triangleIndex) : 0xFFFFFFFFu;
    return result.m_hitFraction;
  }
  btVector3 normal{0, 0, 0};
  uint32_t key = 0xFFFFFFFFu;
};

}  // namespace

namespace {

// Keeps the nearest exact hit.
struct NearestExactHit : ExactRaySink {
  // The limit shrinks with each nearer hit, so the caster can leave out what lies beyond it.
  double MaxFraction() const override { return found ? nearest.fraction : 1.0; }
  void AddHit(const ExactRayHit& hit) override {
    // On a tie the first hit reported stays.
    if (found && hit.fraction >= nearest.fraction) return;
    nearest = hit;
    found = true;
  }
  ExactRayHit nearest;
  bool found = false;
};

}  // namespace

bool CastRayAgainstShape(ShapeId shape, const Vec3& from, const Vec3& to, ShapeRayHit& hit) {
  ShapeRecord* record = FindShape(shape);
  if (record == nullptr) return false;
  if (record->exactRays) {
    NearestExactHit nearest;
    CastExactRay(shape, btTransform::getIdentity(), ToBt(from), ToBt(to), nearest);
    if (!nearest.found) return false;
    hit.hitFraction = static_cast<float>(nearest.nearest.fraction);
    hit.normal = FromBt(nearest.nearest.normal);
    hit.shapeKey = nearest.nearest.shapeKey;
    return true;
  }
  // A temporary object at the identity makes the shape's own frame the world frame, so the ray and
  // the normal need no conversion.
  btCollisionObject object;
  object.setCollisionShape(record->shape.get());
  ShapeRayCallback callback;
  const btTransform start(btQuaternion::getIdentity(), ToBt(from));
  const btTransform end(btQuaternion::getIdentity(), ToBt(to));
  btCollisionWorld::rayTestSingle(start, end, &object, record->shape.get(), btTransform::getIdentity(), callback);
  if (!callback.hasHit()) return false;
  hit.hitFraction = callback.m_closestHitFraction;
  // A zero normal is passed on as it is, since normalising it would divide by zero.
  hit.normal = FromBt(callback.normal.length2() > 0 ? callback.normal.normalized() : callback.normal);
  hit.shapeKey = callback.key;
  return true;
}

}  // namespace kestrel::physics
