#pragma once
// The records behind the physics handles. Only platform/physics includes this file.

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsHandles.h"

namespace kestrel::physics::detail {

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3{v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat{q.x(), q.y(), q.z(), q.w()}; }
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct ShapeRecord {
  ShapeKind kind = ShapeKind::None;
  int references = 1;
  uintptr_t userData = 0;
  std::unique_ptr<btCollisionShape> shape;
  // Transform shapes: the child and the transform; lists that hold this shape as a
  // child (list id, index) so that moving it moves them.
  ShapeId child = 0;
  btTransform transform = btTransform::getIdentity();
  std::vector<std::pair<ShapeId, int>> holders;
  // Lists: children and their filter infos.
  std::vector<ShapeId> children;
  std::vector<uint32_t> childFilterInfos;
  // Meshes: the copied data the tree indexes.
  std::vector<btVector3> vertices;
  std::vector<int> indices;
  // Per triangle: no area (collinear or repeated corners); contacts pass it by.
  std::vector<uint8_t> flatTriangles;
  std::unique_ptr<btTriangleIndexVertexArray> meshArray;
  // The shape's volume (a hull's from qhull).
  float volume = 0.0f;
  // The primitive's own geometry, which the exact ray tests read. Boxes: the half
  // extents inside the rounding and the convex radius; spheres and capsules: the
  // radius; capsules: the end points in the shape's frame; hulls: the planes as qhull
  // gave them (outward unit normal, offset: n.p + offset <= 0 inside).
  btVector3 halfExtents{0, 0, 0};
  float radius = 0.0f;
  btVector3 capsuleA{0, 0, 0}, capsuleB{0, 0, 0};
  std::vector<std::array<double, 4>> planes;
  // Whether rays meet this shape through the exact tests (every shape but a mesh and
  // what holds one) rather than through the engine.
  bool exactRays = true;
  // A capsule off its own z axis is the engine's capsule placed in a one-child
  // compound: `child` is the capsule's own record and this its place. Lists and
  // transforms holding the capsule hold that inner capsule at the composed place, so
  // nothing nests and a list's child index reaches every contact and hit.
  btTransform placement = btTransform::getIdentity();
};

struct WorldRecord;

struct ObjectRecord {
  ObjectId id = 0;
  bool phantom = false;
  bool aabbPhantom = false;
  ShapeId shape = 0;
  uint32_t filterInfo = 0;
  WorldRecord* world = nullptr;
  // Where it stands among the objects that entered its world (the world's entry count
  // when it entered): lists of objects found in a world follow it, so their order
  // depends on the world's own history only, not on the handles that earlier worlds
  // used up.
  uint64_t entry = 0;
  MotionType motionType = MOTION_DYNAMIC;
  // The simulation does not put the body to sleep by itself.
  bool neverDeactivates = false;
  float mass = 0.0f;
  btVector3 inertia{1, 1, 1};
  btVector3 aabbMin{0, 0, 0}, aabbMax{0, 0, 0};  // AABB phantoms
  std::unique_ptr<btCollisionObject> object;    // btRigidBody for bodies
  std::vector<std::pair<uint32_t, uintptr_t>> properties;
  // Velocities at the start of the step whose contacts are reported (bodies of a
  // world with a contact listener): the approach speed of a contact reads them, as
  // the solver has changed the velocities by the time contacts are reported.
  btVector3 stepLinearVelocity{0, 0, 0}, stepAngularVelocity{0, 0, 0};
  btRigidBody* Body() const { return phantom ? nullptr : static_cast<btRigidBody*>(object.get()); }
};

class FilteredDispatcher;
class FilterCallback;

struct WorldRecord {
  WorldId id = 0;
  WorldCinfo cinfo;
  const CollisionFilter* filter = nullptr;
  ContactListener* listener = nullptr;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<FilteredDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<FilterCallback> filterCallback;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  // Objects in the order they were added; AABB phantoms are listed apart.
  std::vector<ObjectRecord*> aabbPhantoms;
  // Constraints in the world, in the order they were added.
  std::vector<struct ConstraintRecord*> constraints;
  // Actions in the world, run in the order they were added at the start of each step.
  std::vector<struct ActionRecord*> actions;
  // Objects that have entered the world so far, bodies and phantoms.
  uint64_t entries = 0;
  // Steps taken so far: the turn counter of actions that run every few steps.
  uint32_t steps = 0;
};

// Something the world runs on one body at the start of each step, before the
// engine's step: forces it applies act in that step. A body taken out of its world
// takes its actions out too; they stay made, outside every world, until their owner
// destroys them.
struct ActionRecord {
  ActionRecord() = default;
  ActionRecord(const ActionRecord&) = delete;
  ActionRecord& operator=(const ActionRecord&) = delete;
  virtual ~ActionRecord() = default;
  virtual void Apply(WorldRecord& world, btRigidBody& body, float seconds) = 0;

  ActionId id = 0;
  ObjectId body = 0;
  WorldRecord* world = nullptr;
  // The body's record, set when the action is added: the body stays made while the
  // action is in its world (a body leaves its world, or is freed, only after its
  // actions are taken out).
  ObjectRecord* bodyRecord = nullptr;
};

// The record of a body an action may drive: a body in a world that moves (neither
// fixed nor keyframed); null for any other handle.
ObjectRecord* MovingBodyInWorld(ObjectId id);
// Keeps the record, adds it to the body's world and returns its handle; 0 when the
// body is no dynamic body in a world or the table is full.
ActionId AddAction(std::unique_ptr<ActionRecord> record);
// The live action of the handle; null, with a message, for a dead handle.
ActionRecord* FindAction(ActionId id);
// Takes the action out of its world and destroys it.
void DestroyActionRecord(ActionId id);
// Runs the world's actions for a step of `seconds`.
void RunActions(WorldRecord& world, float seconds);
// Takes out of the world every action on the body (every action when the body is 0).
void DetachActions(WorldRecord& world, ObjectId body);
// The mass of a body as the solver sees it: 0 for what does not move.
inline float MassOf(const btRigidBody& body) {
  return body.getInvMass() > 0.0f ? 1.0f / body.getInvMass() : 0.0f;
}

struct ConstraintRecord {
  ConstraintId id = 0;
  ObjectId bodyA = 0, bodyB = 0;
  WorldRecord* world = nullptr;
  std::unique_ptr<btTypedConstraint> constraint;
};

// Takes out of the world every constraint on the body (every constraint when the
// body is null); they stay made, outside every world.
void DetachConstraints(WorldRecord& world, ObjectId body);

// The handle tables. One lock guards them; records do not move once made. A handle
// that names no live record (freed, or never given) is refused with a message.
std::mutex& TableLock();
ShapeRecord* FindShape(ShapeId id);
ObjectRecord* FindObject(ObjectId id);
WorldRecord* FindWorld(WorldId id);
inline ObjectRecord* RecordOf(const btCollisionObject* object) {
  return object ? static_cast<ObjectRecord*>(object->getUserPointer()) : nullptr;
}

// The leaf shape of a list child index (the shape itself for other kinds).
ShapeId LeafShape(ShapeId shape, int childIndex);
// The filter info of a list's child, or the object's own when the shape is no list.
uint32_t ChildFilterInfo(ShapeId shape, int childIndex, uint32_t ownInfo);
// The engine shape a list or transform holds for a child, and where it lies in the
// child's frame (an off-axis capsule's inner capsule and its place).
btCollisionShape* PlacedShapeOf(const ShapeRecord& child, btTransform& placement);

// ---- Exact ray tests ------------------------------------------------------------
// Boxes (rounded by their convex radius), spheres, capsules and convex hulls are met
// by rays through their own geometry in double precision; transforms and lists of
// them too. A segment that starts inside a shape does not hit it (one that starts on
// its surface and goes in hits at 0). Meshes are left to the engine.

struct ExactRayHit {
  double fraction = 1.0;  // along the segment, 0 at its start
  btVector3 normal{0, 0, 0};  // unit, in the segment's frame, away from the shape
  uint32_t shapeKey = 0xFFFFFFFFu;  // a list's child index; none for other shapes
  ShapeId leaf = 0;  // the list's child hit, or the shape itself
};

class ExactRaySink {
 public:
  virtual ~ExactRaySink() = default;
  // Whether a list's child with this filter info may be hit.
  virtual bool AcceptsChild(uint32_t /*childFilterInfo*/) const { return true; }
  // Hits beyond this fraction are not reported.
  virtual double MaxFraction() const { return 1.0; }
  virtual void AddHit(const ExactRayHit& hit) = 0;
};

// Casts the segment (in the frame the transform maps the shape into) against the
// shape: a list reports each child it hits, any other shape its entry point. Does
// nothing for a shape without exact rays.
void CastExactRay(ShapeId shape, const btTransform& transform, const btVector3& from, const btVector3& to,
                  ExactRaySink& sink);

// The nearest hit of a phantom's shape swept through its world: other objects that
// the world's filter lets the phantom meet.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const ObjectRecord& self, const CollisionFilter* filter, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), m_self(self), m_filter(filter) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRecord* other = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (other == nullptr || other == &m_self) return false;
    return m_filter == nullptr || m_filter->IsCollisionEnabled(m_self.filterInfo, other->filterInfo);
  }
  const ObjectRecord& m_self;
  const CollisionFilter* m_filter;
};

// The convex shape the phantom sweeps, and where it sits in the phantom's frame.
inline const btConvexShape* SweepShape(const ObjectRecord& phantom, btTransform& offset) {
  const btCollisionShape* shape = phantom.object->getCollisionShape();
  offset.setIdentity();
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (compound->getNumChildShapes() != 1) return nullptr;
    offset = compound->getChildTransform(0);
    shape = compound->getChildShape(0);
  }
  return shape->isConvex() ? static_cast<const btConvexShape*>(shape) : nullptr;
}

}  // namespace kestrel::physics::detail
