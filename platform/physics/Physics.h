#pragma once
// The physics kit: worlds, shapes, rigid bodies, phantoms, ray casts, contacts and
// character proxies. Everything lives in host memory behind 32-bit handles (0 is
// none); callers keep handles, never the engine's objects. A handle names one thing
// for that thing's life: once it is gone the handle is refused with a message, and
// nothing made later answers to it. Main thread only, except
// that a level-load worker may build a world while the main thread leaves it alone;
// the handle tables have one lock (below) so that doing so is safe.
//
// Units are the game's: metres, seconds, a Z-up world. Rotations are quaternions in
// the kit's (x, y, z, w) order (a zero quaternion counts as no rotation). A step with
// the same inputs gives the same results run after run.

#include <cstdint>

#include "platform/physics/PhysicsIds.h"

namespace kestrel::physics {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
// A plane: normal . p + distance = 0 for points on it (the kit's plane equation).
struct Plane {
  Vec3 normal;
  float distance = 0.0f;
};

// ---- Collision filter ---------------------------------------------------------------

struct WorldRayCastInput {
  Vec3 from;
  Vec3 to;
  // Off: every object is hit whatever its filter info.
  bool enableShapeCollectionFilter = true;
  uint32_t filterInfo = 0;
};

// The world asks it for every pair of bodies (broad phase and narrow phase), for
// every contact of a list shape's child (by the child's own filter info), and for
// every ray against an object and against each child of a list shape. Phantoms pair
// with nothing: their overlaps are asked of their bounds.
class CollisionFilter {
 public:
  virtual ~CollisionFilter() = default;
  // Two collidables (or a body and a list-shape child), by their filter infos.
  virtual bool IsCollisionEnabled(uint32_t a, uint32_t b) const = 0;
  // A world ray against an object or a list-shape child with filter info b.
  virtual bool IsRayCollisionEnabled(const WorldRayCastInput& ray, uint32_t b) const = 0;
};

// ---- Worlds ---------------------------------------------------------------------------

// The defaults are the game's: Z-up gravity, a broad phase of +-2500, the solver's
// tau, damping and iterations.
struct WorldCinfo {
  Vec3 gravity{0.0f, 0.0f, -9.8f};
  Vec3 broadPhaseWorldMin{-2500.0f, -2500.0f, -2500.0f};
  Vec3 broadPhaseWorldMax{2500.0f, 2500.0f, 2500.0f};
  // How far apart two bodies may be for the step to make and keep contact points
  // between them.
  float collisionTolerance = 0.2f;
  int solverIterations = 4;
  float solverTau = 0.6f;
  float solverDamp = 1.0f;
  bool enableDeactivation = true;
};

// A contact between two world objects, reported once per step and pair.
struct ContactPoint {
  ObjectId objectA = 0;
  ObjectId objectB = 0;
  Vec3 position;       // on B
  Vec3 normal;         // from B toward A
  float distance = 0;  // negative when penetrating
  uint32_t shapeKeyA = 0;
  uint32_t shapeKeyB = 0;
  // Speed at which A and B closed along the normal at the contact point when the step
  // began (0 or less: they were not approaching).
  float approachSpeed = 0.0f;
};
class ContactListener {
 public:
  virtual ~ContactListener() = default;
  virtual void ContactPointAdded(const ContactPoint& contact) = 0;
  // After the last contact of a step was reported (also in a step without contacts).
  virtual void ContactsReported() {}
};

WorldId CreateWorld(const WorldCinfo& cinfo);
// Destroys the world with every body still in it; phantoms leave it and stay.
void DestroyWorld(WorldId world);
Vec3 GetGravity(WorldId world);
// The filter is not owned; null lets everything collide.
void SetCollisionFilter(WorldId world, const CollisionFilter* filter);
void SetContactListener(WorldId world, ContactListener* listener);
// One simulation step of the given length in seconds.
void StepDeltaTime(WorldId world, float seconds);

// ---- Shapes ----------------------------------------------------------------------------
// Shapes are reference counted: creation gives one reference.

enum class ShapeKind : uint8_t { None, Box, Sphere, Capsule, ConvexVertices, Transform, List, Mesh };

// A box with half extents, grown by the convex radius on every side.
ShapeId CreateBoxShape(const Vec3& halfExtents, float convexRadius);
ShapeId CreateSphereShape(float radius);
ShapeId CreateCapsuleShape(const Vec3& vertexA, const Vec3& vertexB, float radius);
// The convex hull of the points; its planes and volume come from the hull. 0 when the
// points span no volume.
ShapeId CreateConvexVerticesShape(const Vec3* points, int count);
// The child (its reference is taken) under a rotation and translation.
ShapeId CreateTransformShape(ShapeId child, const Quat& rotation, const Vec3& translation);
// A list of children (each gets a reference) with per-child filter infos (null: 0).
// The shape key of a hit or a contact on a child is the child's index.
ShapeId CreateListShape(const ShapeId* children, const uint32_t* filterInfos, int count);
// A triangle mesh built into a bounding-volume tree; the shape key of a hit is the
// triangle's index. The data is copied. 0 when an index is out of range. A triangle
// with no area (its corners on one line) keeps its index but nothing collides with
// it.
ShapeId CreateMeshShape(const Vec3* vertices, int vertexCount, const uint32_t* indices, int triangleCount);

void AddShapeReference(ShapeId shape);
void RemoveShapeReference(ShapeId shape);
ShapeKind GetShapeKind(ShapeId shape);
void SetShapeUserData(ShapeId shape, uintptr_t data);
uintptr_t GetShapeUserData(ShapeId shape);
int GetNumListChildren(ShapeId list);
ShapeId GetListChild(ShapeId list, int index);
uint32_t GetListChildFilterInfo(ShapeId list, int index);
// Gives a list's child another filter info, which its next contacts and rays read.
// Nothing for an index out of range.
void SetListChildFilterInfo(ShapeId list, int index, uint32_t filterInfo);
ShapeId GetTransformChild(ShapeId transform);
// Moves a transform shape's child (also inside every list that holds it).
void SetTransformShapeTransform(ShapeId transform, const Quat& rotation, const Vec3& translation);
int GetConvexPlanes(ShapeId hull, Plane* planes, int capacity);
float ComputeShapeVolume(ShapeId shape);

struct ShapeRayHit {
  Vec3 normal;
  float hitFraction = 1.0f;
  uint32_t shapeKey = 0xFFFFFFFFu;
};
// Rays meet boxes (rounded by their convex radius), spheres, capsules and convex
// hulls, and transforms and lists of them, at their exact surfaces; meshes to the
// engine's single precision. A ray starting inside a solid does not hit it.
// The closest hit of the segment against the shape in its own frame (no filter).
bool CastRayAgainstShape(ShapeId shape, const Vec3& from, const Vec3& to, ShapeRayHit& hit);

// ---- Rigid bodies --------------------------------------------------------------------

enum MotionType : int {
  MOTION_DYNAMIC = 1,
  MOTION_SPHERE_INERTIA = 2,
  MOTION_SPHERE_STABILIZED = 3,
  MOTION_BOX_INERTIA = 4,
  MOTION_BOX_STABILIZED = 5,
  MOTION_KEYFRAMED = 6,
  MOTION_FIXED = 7,
};

struct RigidBodyCinfo {
  ShapeId shape = 0;
  Vec3 position;
  Quat rotation;
  Vec3 linearVelocity;
  Vec3 angularVelocity;
  float mass = 1.0f;
  Vec3 inertiaDiagonal{1.0f, 1.0f, 1.0f};
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  float friction = 0.5f;
  float restitution = 0.4f;
  MotionType motionType = MOTION_DYNAMIC;
  uint32_t collisionFilterInfo = 0;
};

// Sets the mass and the inertia that the shape gives a body of that mass.
void SetShapeVolumeMassProperties(ShapeId shape, float mass, RigidBodyCinfo& cinfo);
// A body outside every world (the shape gets a reference).
ObjectId CreateRigidBody(const RigidBodyCinfo& cinfo);
void AddEntity(WorldId world, ObjectId body);
// Takes the body out of its world and destroys it.
void RemoveEntity(ObjectId body);

void SetMotionType(ObjectId body, MotionType type);
MotionType GetMotionType(ObjectId body);
void GetTransform(ObjectId object, Vec3& position, Quat& rotation);
// A fixed body in a world is not moved.
void SetTransform(ObjectId body, const Vec3& position, const Quat& rotation);
void SetPosition(ObjectId body, const Vec3& position);
Vec3 GetLinearVelocity(ObjectId body);
Vec3 GetAngularVelocity(ObjectId body);
void SetLinearVelocity(ObjectId body, const Vec3& velocity);
void SetAngularVelocity(ObjectId body, const Vec3& velocity);
float GetMass(ObjectId body);
bool IsActive(ObjectId body);
// Wakes a body of a world; one whose automatic sleep is off stays awake until it is
// put to sleep again.
void Activate(ObjectId body);
// Puts a body of a world to sleep at once, whatever its automatic sleep; it wakes when
// activated or struck.
void Deactivate(ObjectId body);
// Whether the simulation may put the body to sleep by itself when it rests (the
// default); with it off only Deactivate does.
void SetAutoDeactivation(ObjectId body, bool enabled);
void ApplyForce(ObjectId body, const Vec3& force);
// A force at a world point for the next step (a sleeping body is woken for it).
void ApplyForceAtPoint(ObjectId body, const Vec3& force, const Vec3& point);
void ApplyPointImpulse(ObjectId body, const Vec3& impulse, const Vec3& point);
// An impulse through the centre of mass, and an angular impulse (neither activates
// the body). A fixed or key-framed body takes neither.
void ApplyLinearImpulse(ObjectId body, const Vec3& impulse);
void ApplyAngularImpulse(ObjectId body, const Vec3& impulse);
// The inverse effective mass of the body at a point along a direction.
float GetInverseEffectiveMass(ObjectId body, const Vec3& point, const Vec3& direction);
// Sets the velocities that bring the body to the target at the next step of
// 1 / inverseStep seconds.
void ApplyHardKeyFrame(ObjectId body, const Vec3& position, const Quat& rotation, float inverseStep);

// The inverse of the body's mass as the solver uses it: 0 for a fixed or key-framed
// body (and for anything that is no body).
float GetInverseMass(ObjectId body);
// Whether the body, in its world, overlaps any body its world's filter lets it
// collide with (penetration deeper than the contact tolerance's start: distance
// below 0). False for a body outside every world.
bool HasPenetrations(ObjectId body);

// ---- Constraints ------------------------------------------------------------------
// Joints between two bodies. A constraint is made outside every world, added to the
// world both its bodies are in, and removed (and destroyed) by its owner before its
// bodies are; a body taken out of its world takes its constraints out too, and a
// destroyed world leaves its constraints outside every world. The handle type is
// ConstraintId (PhysicsIds.h).

// A ragdoll joint: body B's twist axis stays within a cone of `coneMaxAngle` about
// body A's twist axis; its swing toward A's plane axis is held within the plane
// angles and its twist about the axis within the twist angles (radians). Pivots
// and axes are in each body's own frame; the axes are unit (a zero or parallel
// plane axis is replaced by one perpendicular to the twist axis). The engine's
// joint has no friction: the friction torque is kept in the description only, and
// the bodies' angular damping settles the joint.
struct RagdollConstraintCinfo {
  ObjectId bodyA = 0;
  ObjectId bodyB = 0;
  Vec3 pivotInA, pivotInB;
  Vec3 twistAxisInA{1.0f, 0.0f, 0.0f}, twistAxisInB{1.0f, 0.0f, 0.0f};
  Vec3 planeAxisInA{0.0f, 1.0f, 0.0f}, planeAxisInB{0.0f, 1.0f, 0.0f};
  float coneMaxAngle = 0.5236f;
  float planeMinAngle = -0.025f;
  float planeMaxAngle = 0.025f;
  float twistMinAngle = -0.5236f;
  float twistMaxAngle = 0.5236f;
  float maxFrictionTorque = 0.0f;
};

// A hinge turning about its axis between two angles (radians, measured from the
// perpendicular axes), with a friction torque.
struct LimitedHingeConstraintCinfo {
  ObjectId bodyA = 0;
  ObjectId bodyB = 0;
  Vec3 pivotInA, pivotInB;
  Vec3 axisInA{0.0f, 0.0f, 1.0f}, axisInB{0.0f, 0.0f, 1.0f};
  Vec3 perpAxisInA{1.0f, 0.0f, 0.0f}, perpAxisInB{1.0f, 0.0f, 0.0f};
  float minAngle = -1.0f;
  float maxAngle = 1.0f;
  float maxFrictionTorque = 0.0f;
};

// 0 when either body is missing.
ConstraintId CreateRagdollConstraint(const RagdollConstraintCinfo& cinfo);
ConstraintId CreateLimitedHingeConstraint(const LimitedHingeConstraintCinfo& cinfo);
// Nothing unless both bodies are in that world.
void AddConstraint(WorldId world, ConstraintId constraint);
// Takes the constraint out of its world and destroys it.
void RemoveConstraint(ConstraintId constraint);
WorldId GetConstraintWorld(ConstraintId constraint);

// ---- Phantoms -----------------------------------------------------------------------

// An overlap volume of a shape: rays and characters meet it, bodies pass through.
ObjectId CreateSimpleShapePhantom(ShapeId shape, const Vec3& position, uint32_t filterInfo);
// An axis-aligned box that only collects what overlaps it, bodies and shape phantoms
// alike; rays do not meet it.
ObjectId CreateAabbPhantom(const Vec3& min, const Vec3& max, uint32_t filterInfo);
void AddPhantom(WorldId world, ObjectId phantom);
void RemovePhantom(ObjectId phantom);
void SetPhantomPosition(ObjectId phantom, const Vec3& position);
// Gives a shape phantom another shape (the phantom takes a reference and gives back
// the old shape's); its bounds follow.
void SetPhantomShape(ObjectId phantom, ShapeId shape);
// Objects whose bounds overlap the phantom's and that its filter lets collide, in the
// order they entered the world (the same whatever worlds came and went before): bodies,
// and for a box also shape phantoms; returns the total count (at most `capacity` are
// written).
int GetOverlappingObjects(ObjectId phantom, ObjectId* objects, int capacity);
// Bodies that a shape phantom's shape penetrates (not only touches by bounds) and that
// its filter lets collide, each once, in the order they entered the world; returns the
// total count (at most `capacity` are written). 0 for a phantom outside every world.
int GetPenetratingObjects(ObjectId phantom, ObjectId* objects, int capacity);
// Destroys a phantom outside every world.
void DestroyPhantom(ObjectId phantom);

// ---- World objects (bodies and phantoms) -------------------------------------------

ShapeId GetObjectShape(ObjectId object);
WorldId GetObjectWorld(ObjectId object);
bool IsPhantom(ObjectId object);
uint32_t GetCollisionFilterInfo(ObjectId object);
// Writes the filter info and re-runs the filter over the object's pairs.
void SetCollisionFilterInfo(ObjectId object, uint32_t filterInfo);
// World-space bounds without tolerance.
void GetAabb(ObjectId object, Vec3& min, Vec3& max);
// Properties: 32-bit keys with pointer-sized values.
void AddProperty(ObjectId object, uint32_t key, uintptr_t value);
void RemoveProperty(ObjectId object, uint32_t key);
bool HasProperty(ObjectId object, uint32_t key);
uintptr_t GetProperty(ObjectId object, uint32_t key);

// ---- Ray casts ------------------------------------------------------------------------

struct RayHit {
  Vec3 normal;
  float hitFraction = 1.0f;
  // A list's child index or a mesh's triangle index; none for other shapes.
  uint32_t shapeKey = 0xFFFFFFFFu;
  // The leaf shape hit (a list's child, or the object's own shape).
  ShapeId shape = 0;
  // The object hit; 0 when nothing was.
  ObjectId rootCollidable = 0;
};

class RayHitCollector {
 public:
  virtual ~RayHitCollector() = default;
  // Hits beyond this fraction are not reported.
  float earlyOutHitFraction = 1.0f;
  virtual void AddRayHit(const RayHit& hit) = 0;
};

// Keeps the nearest hit.
class ClosestRayHitCollector : public RayHitCollector {
 public:
  void Reset() {
    earlyOutHitFraction = 1.0f;
    hit = RayHit{};
  }
  bool HasHit() const { return hit.rootCollidable != 0; }
  void AddRayHit(const RayHit& newHit) override;
  RayHit hit;
};

// Keeps the nearest kMaxHits hits, nearest first once SortHits has run.
class AllRayHitCollector : public RayHitCollector {
 public:
  static constexpr int kMaxHits = 8;
  void Reset() {
    earlyOutHitFraction = 1.0f;
    numHits = 0;
  }
  void AddRayHit(const RayHit& newHit) override;
  void SortHits();
  RayHit hits[kMaxHits];
  int numHits = 0;
};

void CastRay(WorldId world, const WorldRayCastInput& input, RayHitCollector& collector);

// ---- Linear casts ----------------------------------------------------------------------

struct LinearCastHit {
  float fraction = 1.0f;  // of the way from the phantom to the end
  ObjectId object = 0;    // what the shape met; 0 when nothing
  Vec3 normal;
};

// Sweeps a shape phantom's convex shape from where it stands to `to` through its world,
// meeting what the world's filter lets the phantom's filter info meet: true with the
// nearest hit, false (fraction 1, no object) when the way is clear, the phantom is in
// no world or its shape is not convex.
bool LinearCast(ObjectId phantom, const Vec3& to, LinearCastHit& hit);

// ---- Character proxies ---------------------------------------------------------------
// A character moved by a velocity through the world: its phantom's shape is swept
// along, the surfaces it meets become constraint planes that listeners may edit, and
// the velocity is solved against them.

struct SurfaceConstraint {
  Plane plane;             // normal away from the surface toward the character
  Vec3 velocity;           // of the surface
  float priority = 1.0f;   // kept for listeners; the solver honours every plane
  ObjectId object = 0;     // the object met (0 for planes listeners add)
  uint32_t shapeKey = 0xFFFFFFFFu;
  Vec3 point;              // contact point on the object
};

struct CharacterSolverInput {
  static constexpr int kMaxConstraints = 32;
  SurfaceConstraint constraints[kMaxConstraints];
  int numConstraints = 0;
  // Room left for the planes listeners append (set from the proxy's user planes).
  int maxConstraints = kMaxConstraints;
  float deltaTime = 0.0f;
  Vec3 up;
};

struct CharacterInteraction {
  ObjectId body = 0;
  Vec3 position;  // contact point
  Vec3 normal;
  float inverseEffectiveMass = 0.0f;  // of the body at the contact along the normal
  float deltaTime = 0.0f;
};
struct CharacterInteractionResult {
  Vec3 impulse;   // proposed; listeners may scale or zero it
  Vec3 position;
};

class CharacterProxy;
class CharacterProxyListener {
 public:
  virtual ~CharacterProxyListener() = default;
  virtual void ProcessConstraints(CharacterProxy& proxy, CharacterSolverInput& input) = 0;
  virtual void ObjectInteraction(CharacterProxy& proxy, const CharacterInteraction& event,
                                 CharacterInteractionResult& result) = 0;
};

struct CharacterProxyCinfo {
  Vec3 position;
  Vec3 velocity;
  Vec3 up{0.0f, 0.0f, 1.0f};
  ObjectId shapePhantom = 0;  // the proxy holds it while it lives
  float keepDistance = 0.01f;
  float dynamicFriction = 1.0f;
  float staticFriction = 0.0f;
  int userPlanes = 4;
};

struct CharacterSupport {
  bool supported = false;
  Vec3 normal;
  ObjectId object = 0;
  uint32_t shapeKey = 0xFFFFFFFFu;
};

// The closest points between the shape, placed where the phantom is, and what the
// phantom's world and filter let the phantom meet, within the tolerance: up to
// `capacity` of them as constraint planes (normal away from the surface met, distance
// the gap, negative when overlapping); returns how many were written. The phantom
// keeps its own shape. 0 outside a world.
int GetShapeClosestPoints(ObjectId phantom, ShapeId shape, float tolerance, SurfaceConstraint* points, int capacity);

class CharacterProxy {
 public:
  explicit CharacterProxy(const CharacterProxyCinfo& cinfo);
  CharacterProxy(const CharacterProxy&) = delete;
  CharacterProxy& operator=(const CharacterProxy&) = delete;
  ~CharacterProxy() = default;

  Vec3 GetPosition() const { return m_position; }
  void SetPosition(const Vec3& position);
  Vec3 GetLinearVelocity() const { return m_velocity; }
  void SetLinearVelocity(const Vec3& velocity) { m_velocity = velocity; }
  ObjectId GetShapePhantom() const { return m_phantom; }
  Vec3 GetUp() const { return m_up; }

  // Whether the character stands on something when pushed along the direction.
  CharacterSupport CheckSupport(const Vec3& direction) const;
  // Moves by the velocity for deltaTime seconds, sliding along what it meets. Walls
  // (surfaces within 5 degrees of vertical) hold it back across up only, and a
  // character on what supports it comes to rest at the keep distance from it.
  void Integrate(float deltaTime);

  // Listeners are not owned; at most kMaxListeners.
  static constexpr int kMaxListeners = 4;
  bool AddListener(CharacterProxyListener* listener);
  void RemoveListener(CharacterProxyListener* listener);

 private:
  int CollectConstraints(const Vec3& position, CharacterSolverInput& input) const;

  Vec3 m_position;
  Vec3 m_velocity;
  Vec3 m_up;
  ObjectId m_phantom = 0;
  float m_keepDistance = 0.01f;
  int m_userPlanes = 4;
  CharacterProxyListener* m_listeners[kMaxListeners] = {};
};

}  // namespace kestrel::physics
