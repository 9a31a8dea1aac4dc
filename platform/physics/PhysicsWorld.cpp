// Worlds, bodies, phantoms, properties, ray casts and contacts over the engine's
// discrete dynamics world. The game's collision filter sees every pair of bodies
// twice: in the broad phase (pair creation) and in the narrow phase (before contacts
// are made), so a filter info changed in between takes effect at once. Phantoms make
// no pairs at all: nothing reads contacts of a phantom (their overlaps are asked of
// the bounds, and character proxies make their own queries), so the engine spends no
// narrow phase on them.

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <LinearMath/btTransformUtil.h>

#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics {
namespace detail {

// Keeps worlds and world objects as records in handle tables and drives Bullet through them;
// callers hold ids, and a call with an id that finds no record does nothing or gives a default.
// Each engine object carries a pointer back to its record, which is how filters, contacts and rays
// get from Bullet's objects to the game's data. An object is created outside a world and then
// added; only there does it take part in steps and queries. A step moves key-framed bodies, runs
// actions, notes velocities, simulates, then reports contacts. Box phantoms have no engine object,
// so their record alone holds their bounds.
class FilterCallback : public btOverlapFilterCallback {
 public:
  explicit FilterCallback(WorldRecord& world) : m_world(world) {}
  // Once installed, this callback replaces Bullet's own group and mask test for new pairs, so the
  // record's filter info is what decides. A world without a filter lets all bodies meet.
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    const ObjectRecord* a = RecordOf(static_cast<btCollisionObject*>(proxy0->m_clientObject));
    const ObjectRecord* b = RecordOf(static_cast<btCollisionObject*>(proxy1->m_clientObject));
    if (a == nullptr || b == nullptr || a->phantom || b->phantom) return false;
    return m_world.filter == nullptr || m_world.filter->IsCollisionEnabled(a->filterInfo, b->filterInfo);
  }

 private:
  WorldRecord& m_world;
};

class FilteredDispatcher : public btCollisionDispatcher {
 public:
  FilteredDispatcher(btCollisionConfiguration* configuration, WorldRecord& world)
      : btCollisionDispatcher(configuration), m_world(world) {}
  // Bullet's own test runs first and turns away pairs it would not collide anyway, such as two
  // inactive bodies. The filter info is read from the records at each call, never cached with the
  // pair.
  bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override {
    if (!btCollisionDispatcher::needsCollision(body0, body1)) return false;
    const ObjectRecord* a = RecordOf(body0);
    const ObjectRecord* b = RecordOf(body1);
    if (a == nullptr || b == nullptr || a->phantom || b->phantom) return false;
    return m_world.filter == nullptr || m_world.filter->IsCollisionEnabled(a->filterInfo, b->filterInfo);
  }
  // Contact points are made and kept up to the world's collision tolerance apart.
  btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override {
    btPersistentManifold* manifold = btCollisionDispatcher::getNewManifold(body0, body1);
    // Bullet has just given the manifold a threshold of its own choosing, so the tolerance must be
    // set after the base call. Points that drift farther apart than this are dropped when the
    // manifold refreshes.
    manifold->setContactBreakingThreshold(m_world.cinfo.collisionTolerance);
    return manifold;
  }

 private:
  WorldRecord& m_world;
};

namespace {

// How far a refused contact point is moved apart: past any breaking threshold, so
// the manifold drops it when it next refreshes its points (in the same collision
// pass), and the solver finds nothing to do with it before then.
constexpr float kRefusedContactDistance = 1e6f;

// The engine reports each contact point of a body holding a list (those bodies ask
// for it) with the child of each side: a child whose filter info the world's filter
// refuses against the other side gives no contact, so a list's children each collide
// by their own filter info.
bool FilterListChildContact(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int indexA,
                            const btCollisionObjectWrapper* b, int, int indexB) {
  // Bullet calls this through one global pointer and passes no world, so the filter is reached
  // through the record of one side. Both bodies of a contact are in the same world, so either side
  // would do. Bullet ignores the returned value, which is why a refused point has to be altered
  // instead of simply rejected.
  const ObjectRecord* recordA = RecordOf(a->getCollisionObject());
  const ObjectRecord* recordB = RecordOf(b->getCollisionObject());
  if (recordA == nullptr || recordB == nullptr || recordA->world == nullptr || recordA->world->filter == nullptr) {
    return false;
  }
  const uint32_t infoA = ChildFilterInfo(recordA->shape, indexA, recordA->filterInfo);
  const uint32_t infoB = ChildFilterInfo(recordB->shape, indexB, recordB->filterInfo);
  if (recordA->world->filter->IsCollisionEnabled(infoA, infoB)) return false;
  const btVector3 apart = point.m_normalWorldOnB * kRefusedContactDistance;
  // A refresh recomputes the world position and distance from the local points, so moving only the
  // world values would bring the contact back. The transposed basis is the inverse rotation and
  // turns the world offset into A's own axes. After a refresh a point that was 0.02 deep lies
  // about a million units apart.
  point.m_localPointA += a->getCollisionObject()->getWorldTransform().getBasis().transpose() * apart;
  point.m_positionWorldOnA += apart;
  point.m_distance1 = kRefusedContactDistance;
  return false;
}

HandleTable<ObjectRecord>& Objects() {
  // Built at first use, so it does not depend on the order in which statics of other units are
  // made. Callers hold TableLock while they use the table.
  static HandleTable<ObjectRecord> objects("world object");
  return objects;
}
HandleTable<WorldRecord>& Worlds() {
  static HandleTable<WorldRecord> worlds("world");
  return worlds;
}

ObjectRecord* NewObject() {
  auto record = std::make_unique<ObjectRecord>();
  // The address is taken before the move because the table owns the record from then on; the
  // record itself stays where it is on the heap.
  ObjectRecord* result = record.get();
  std::lock_guard<std::mutex> lock(TableLock());
  result->id = Objects().Add(std::move(record));
  return result->id != 0 ? result : nullptr;  // a full table keeps nothing
}

void FreeObject(ObjectRecord* record) {
  // The shape id is copied out because the record is gone after Remove. The caller must have taken
  // the object out of its world already. The shape's reference is dropped last, so the shape
  // outlives the engine object that points to it, and outside the block so that the table lock is
  // no longer held.
  const ShapeId shape = record->shape;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    Objects().Remove(record->id);
  }
  RemoveShapeReference(shape);
}

// A zero quaternion counts as no rotation.
btTransform TransformOf(const Vec3& position, const Quat& rotation) {
  btQuaternion q = ToBt(rotation);
  // Bullet divides by the quaternion's squared length when it builds a rotation matrix, so a zero
  // quaternion must not reach it.
  q = q.length2() > 0.0f ? q.normalized() : btQuaternion::getIdentity();
  return btTransform(q, ToBt(position));
}

// Brings the engine's body in line with the record's motion type. The record keeps mass and
// inertia through all changes, so a body that was fixed or key-framed gets them back when it
// becomes dynamic again.
void ApplyMotionType(ObjectRecord& record) {
  btRigidBody* body = record.Body();
  if (body == nullptr) return;
  // Both bits are cleared first so that nothing of the previous motion type remains; other flags,
  // such as the one for list contacts, are kept.
  int flags = body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  switch (record.motionType) {
    case MOTION_FIXED:
      body->setMassProps(0.0f, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_STATIC_OBJECT;
      break;
    case MOTION_KEYFRAMED:
      body->setMassProps(0.0f, btVector3(0, 0, 0));
      flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      break;
    default:
      body->setMassProps(record.mass, record.inertia);
      break;
  }
  // Must come after setMassProps, which sets or clears the static bit itself according to the
  // mass. For a key-framed body the zero mass has just marked it static, and this write leaves it
  // kinematic only.
  body->setCollisionFlags(flags);
  // The inverse inertia in world axes is derived from the mass properties just set; impulses given
  // before the next step read it.
  body->updateInertiaTensor();
  // A sleeping object's bounds are not renewed by the step, so a key-framed body has to stay awake
  // to be found where it has moved.
  if (record.motionType == MOTION_KEYFRAMED) body->setActivationState(DISABLE_DEACTIVATION);
  else if (body->getActivationState() == DISABLE_DEACTIVATION && !record.neverDeactivates) {
    // setActivationState leaves a body in DISABLE_DEACTIVATION as it is, so getting out of that
    // state takes the forced call.
    body->forceActivationState(ACTIVE_TAG);
  }
}

void AddToWorld(WorldRecord& world, ObjectRecord& record) {
  record.world = &world;
  // Numbers only go up, so an object taken out and added again sorts behind those that stayed.
  record.entry = world.entries++;
  if (btRigidBody* body = record.Body()) {
    // Adding gives a dynamic body the world's gravity and puts a static one to sleep, so the flags
    // and mass must already be right; CreateRigidBody saw to that. New pairs may ask the filter
    // from here on, which needs the body's pointer to its record.
    world.world->addRigidBody(body);
    ApplyMotionType(record);
    // Has to follow ApplyMotionType, which would put a body back to ACTIVE_TAG when only the
    // world's setting, and not its own, keeps it awake. Key-framed bodies are in this state
    // already.
    if ((!world.cinfo.enableDeactivation || record.neverDeactivates) && record.motionType != MOTION_KEYFRAMED) {
      body->setActivationState(DISABLE_DEACTIVATION);
    }
  } else {
    world.world->addCollisionObject(record.object.get(), btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
    // A phantom moves only when it is placed, and placing it renews its bounds: the
    // step leaves it alone. One whose shape has parts that move (a transform or a
    // list) has its bounds renewed by every step.
    const ShapeRecord* shape = FindShape(record.shape);
    if (shape != nullptr && shape->kind != ShapeKind::Transform && shape->kind != ShapeKind::List) {
      // The world renews bounds of active objects only, and this state counts as inactive. Code
      // that moves such a phantom must therefore call updateSingleAabb itself.
      record.object->forceActivationState(DISABLE_SIMULATION);
    }
  }
}

// Takes the object out but frees nothing, and does nothing for one outside a world. Box phantoms
// are handled first because they are in the world's own list and have no engine object to remove.
void TakeFromWorld(ObjectRecord& record) {
  if (record.world == nullptr) return;
  if (record.aabbPhantom) {
    std::erase(record.world->aabbPhantoms, &record);
  } else if (btRigidBody* body = record.Body()) {
    record.world->world->removeRigidBody(body);
  } else {
    record.world->world->removeCollisionObject(record.object.get());
  }
  record.world = nullptr;
}

// Kinematic bodies move along the velocities their key frames set; the engine then
// derives their velocities for the contacts from the move.
void MoveKeyFramedBodies(WorldRecord& world, float seconds) {
  btCollisionObjectArray& objects = world.world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btRigidBody* body = btRigidBody::upcast(objects[i]);
    if (body == nullptr || !body->isKinematicObject()) continue;
    const btVector3 linear = body->getLinearVelocity();
    const btVector3 angular = body->getAngularVelocity();
    // A body at rest needs no new transform. Velocities are not cleared after a move, so a
    // key-framed body goes on moving in later steps until its velocity is set to zero.
    if (linear.isZero() && angular.isZero()) continue;
    btTransform next;
    // With a velocity of 3 along x and a step of 1/60, the body moves 0.05 along x; the rotation
    // is integrated from the angular velocity in the same way.
    btTransformUtil::integrateTransform(body->getWorldTransform(), linear, angular, seconds, next);
    body->setWorldTransform(next);
  }
}

void KeepStepVelocities(WorldRecord& world) {
  // The copies serve contact reports, so a world without a listener spends nothing on them.
  if (world.listener == nullptr) return;
  btCollisionObjectArray& objects = world.world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btRigidBody* body = btRigidBody::upcast(objects[i]);
    if (body == nullptr) continue;
    ObjectRecord* record = RecordOf(body);
    // The solver changes velocities during the step. A body that hits the floor at 5 may be nearly
    // at rest by the time contacts are reported, so the speed before the hit has to be kept here.
    record->stepLinearVelocity = body->getLinearVelocity();
    record->stepAngularVelocity = body->getAngularVelocity();
  }
}

// The velocity of a body's material at a world point, from the step's start.
btVector3 StepVelocityAt(const btCollisionObject* object, const btVector3& point) {
  const btRigidBody* body = btRigidBody::upcast(object);
  // Objects that are not rigid bodies count as standing still.
  if (body == nullptr) return btVector3(0, 0, 0);
  const ObjectRecord* record = RecordOf(body);
  // The spin adds angular velocity cross arm: turning at 2 about z, a point 1 along x from the
  // centre moves at 2 along y. The arm is measured from where the centre of mass is when this is
  // called, which is after the step.
  return record->stepLinearVelocity +
         record->stepAngularVelocity.cross(point - body->getCenterOfMassPosition());
}

void ReportContacts(WorldRecord& world) {
  // Each touching manifold gives one contact, its deepest point, so a box resting on four corners
  // is reported once. ContactsReported follows once per step, even when nothing touched.
  if (world.listener == nullptr) return;
  btDispatcher* dispatcher = world.world->getDispatcher();
  // The count is read once and the manifolds are walked by index, so a listener must not take
  // bodies out of the world from ContactPointAdded; by ContactsReported the walk is over.
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    if (RecordOf(manifold->getBody0())->phantom || RecordOf(manifold->getBody1())->phantom) continue;
    int deepest = -1;
    for (int c = 0; c < manifold->getNumContacts(); ++c) {
      const btManifoldPoint& point = manifold->getContactPoint(c);
      // Manifolds also hold points still apart by up to the collision tolerance, and these are not
      // touches. Refused list contacts fall out here too if any are left. A distance of exactly
      // zero counts as touching.
      if (point.getDistance() > 0.0f) continue;
      // A smaller distance is deeper: of 0.01, -0.02 and -0.05 the first is skipped above, and the
      // third replaces the second.
      if (deepest < 0 || point.getDistance() < manifold->getContactPoint(deepest).getDistance()) deepest = c;
    }
    if (deepest < 0) continue;
    const btManifoldPoint& point = manifold->getContactPoint(deepest);
    ContactPoint contact;
    contact.objectA = RecordOf(manifold->getBody0())->id;
    contact.objectB = RecordOf(manifold->getBody1())->id;
    contact.position = FromBt(point.getPositionWorldOnB());
    contact.normal = FromBt(point.m_normalWorldOnB);
    contact.distance = point.getDistance();
    // Bullet's index is -1 where a side has no part to name, and the cast turns that into
    // 0xFFFFFFFF, the same key that mesh ray hits use for no part.
    contact.shapeKeyA = static_cast<uint32_t>(point.m_index0);
    contact.shapeKeyB = static_cast<uint32_t>(point.m_index1);
    const btVector3 onB = point.getPositionWorldOnB();
    const btVector3 relative = StepVelocityAt(manifold->getBody0(), onB) - StepVelocityAt(manifold->getBody1(), onB);
    // The normal points from B towards A, so closing motion has a negative dot product and the
    // sign is turned. A falling at 5 onto a floor with normal (0, 1, 0) gives 5; a negative result
    // means the bodies were parting.
    contact.approachSpeed = -relative.dot(point.m_normalWorldOnB);
    world.listener->ContactPointAdded(contact);
  }
  world.listener->ContactsReported();
}

}  // namespace

// The lock covers the lookup only. The pointer stays good until the object is freed, so it should
// not be kept beyond the call that asked for it.
ObjectRecord* FindObject(ObjectId id) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Objects().Find(id);
}

WorldRecord* FindWorld(WorldId id) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Worlds().Find(id);
}

}  // namespace detail

using namespace detail;

WorldId CreateWorld(const WorldCinfo& cinfo) {
  auto record = std::make_unique<WorldRecord>();
  record->cinfo = cinfo;
  record->configuration = std::make_unique<btDefaultCollisionConfiguration>();
  // The dispatcher keeps a reference to the record. That holds because moving the unique_ptr into
  // the table later leaves the record at the same address.
  record->dispatcher = std::make_unique<FilteredDispatcher>(record->configuration.get(), *record);
  // This broad phase maps coordinates onto a fixed grid between the two corners, so the bounds
  // should enclose all of the play space. The last argument is the largest number of proxies;
  // bodies and shape phantoms take one each, box phantoms none.
  record->broadphase =
      std::make_unique<btAxisSweep3>(ToBt(cinfo.broadPhaseWorldMin), ToBt(cinfo.broadPhaseWorldMax), 16384);
  record->filterCallback = std::make_unique<FilterCallback>(*record);
  record->broadphase->getOverlappingPairCache()->setOverlapFilterCallback(record->filterCallback.get());
  record->solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  // Bullet's world only borrows these parts, so they must outlive it; DestroyWorld keeps to that
  // order.
  record->world = std::make_unique<btDiscreteDynamicsWorld>(record->dispatcher.get(), record->broadphase.get(),
                                                            record->solver.get(), record->configuration.get());
  record->world->setGravity(ToBt(cinfo.gravity));
  btContactSolverInfo& solver = record->world->getSolverInfo();
  solver.m_numIterations = cinfo.solverIterations;
  solver.m_tau = cinfo.solverTau;
  solver.m_damping = cinfo.solverDamp;
  // Sleeping objects keep their old bounds during a step, which saves work but obliges code that
  // places an object to renew its bounds itself.
  record->world->setForceUpdateAllAabbs(false);
  // The pointer is shared by all worlds in the process, and each world sets it to the same
  // function. Bullet calls it only for contacts in which a body has the custom material flag.
  gContactAddedCallback = &FilterListChildContact;
  WorldRecord* made = record.get();
  std::lock_guard<std::mutex> lock(TableLock());
  made->id = Worlds().Add(std::move(record));
  return made->id;
}

// Bodies are freed with the world. Phantoms are only taken out: their ids stay good, and their
// owner must still call DestroyPhantom.
void DestroyWorld(WorldId id) {
  WorldRecord* world = FindWorld(id);
  if (world == nullptr) return;
  // Gathered first because taking an object out changes the array that is being walked.
  std::vector<ObjectRecord*> bodies, phantoms;
  btCollisionObjectArray& objects = world->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    ObjectRecord* record = RecordOf(objects[i]);
    (record->phantom ? phantoms : bodies).push_back(record);
  }
  for (ObjectRecord* record : world->aabbPhantoms) phantoms.push_back(record);
  // Constraints and actions let go while the bodies are still there, as in RemoveEntity.
  DetachConstraints(*world, 0);
  DetachActions(*world, 0);
  for (ObjectRecord* record : phantoms) TakeFromWorld(*record);
  for (ObjectRecord* record : bodies) {
    TakeFromWorld(*record);
    FreeObject(record);
  }
  std::unique_ptr<WorldRecord> doomed;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    // The record leaves the table under the lock but is torn down after the lock is released.
    doomed = Worlds().Take(id);
  }
  // Bullet's world goes first, while the dispatcher, broad phase and solver it points to still
  // exist, whatever the order of the record's members.
  doomed->world.reset();
}

Vec3 GetGravity(WorldId id) {
  const WorldRecord* world = FindWorld(id);
  return world ? world->cinfo.gravity : Vec3{};
}

void SetCollisionFilter(WorldId id, const CollisionFilter* filter) {
  // Only the pointer is kept, so the filter must stay alive until it is replaced or set to null.
  // Pairs already made are left alone; the dispatcher asks the new filter about them in the next
  // narrow phase.
  if (WorldRecord* world = FindWorld(id)) world->filter = filter;
}

void SetContactListener(WorldId id, ContactListener* listener) {
  // The listener is borrowed as well and must stay alive until it is replaced or set to null.
  if (WorldRecord* world = FindWorld(id)) world->listener = listener;
}

void StepDeltaTime(WorldId id, float seconds) {
  WorldRecord* world = FindWorld(id);
  // Written as a negated comparison so that a NaN step is turned away along with zero and negative
  // ones.
  if (world == nullptr || !(seconds > 0.0f)) return;
  // Must precede the simulation, since the engine derives a kinematic body's velocity from the
  // distance between its last and its present transform.
  MoveKeyFramedBodies(*world, seconds);
  RunActions(*world, seconds);
  ++world->steps;
  // Comes after the actions, so velocity changes they make count as part of the speed at which
  // bodies meet.
  KeepStepVelocities(*world);
  // With no substeps allowed, Bullet takes exactly one step of the given length; it stores no
  // leftover time and interpolates nothing. Callers therefore choose the step length and should
  // keep it even.
  world->world->stepSimulation(seconds, 0, seconds);
  ReportContacts(*world);
}

// ---- Bodies ------------------------------------------------------------------------

void SetShapeVolumeMassProperties(ShapeId shape, float mass, RigidBodyCinfo& cinfo) {
  cinfo.mass = mass;
  const ShapeRecord* record = FindShape(shape);
  btVector3 inertia(0, 0, 0);
  // A triangle mesh has no volume to derive an inertia from, so it stays zero, as it does for an
  // unknown shape or a mass that is not positive. Bullet treats a zero inertia component as no
  // turning about that axis.
  if (record != nullptr && mass > 0.0f && record->kind != ShapeKind::Mesh) {
    record->shape->calculateLocalInertia(mass, inertia);
  }
  cinfo.inertiaDiagonal = FromBt(inertia);
}

// The new body belongs to no world until AddEntity. Its id must be given to RemoveEntity in the
// end, even if the body was never added, or the record and its shape reference stay.
ObjectId CreateRigidBody(const RigidBodyCinfo& cinfo) {
  ShapeRecord* shape = FindShape(cinfo.shape);
  if (shape == nullptr) return 0;
  ObjectRecord* record = NewObject();
  if (record == nullptr) return 0;
  record->shape = cinfo.shape;
  // Balanced by RemoveShapeReference in FreeObject.
  AddShapeReference(cinfo.shape);
  record->filterInfo = cinfo.collisionFilterInfo;
  record->motionType = cinfo.motionType;
  // A mass that is not positive becomes 1, because the motion type alone decides whether a body
  // can be moved; a zero mass would make Bullet treat it as static.
  record->mass = cinfo.mass > 0.0f ? cinfo.mass : 1.0f;
  record->inertia = ToBt(cinfo.inertiaDiagonal);
  btRigidBody::btRigidBodyConstructionInfo info(record->mass, nullptr, shape->shape.get(), record->inertia);
  // There is no motion state, so the starting transform has to be in the construction info before
  // the body is built.
  info.m_startWorldTransform = TransformOf(cinfo.position, cinfo.rotation);
  info.m_linearDamping = cinfo.linearDamping;
  info.m_angularDamping = cinfo.angularDamping;
  info.m_friction = cinfo.friction;
  info.m_restitution = cinfo.restitution;
  auto body = std::make_unique<btRigidBody>(info);
  body->setLinearVelocity(ToBt(cinfo.linearVelocity));
  body->setAngularVelocity(ToBt(cinfo.angularVelocity));
  // Needed before the body enters a world, because the pair filter reads the record as soon as the
  // broad phase finds a neighbour.
  body->setUserPointer(record);
  if (shape->kind == ShapeKind::List) {
    // Without this flag Bullet would not call FilterListChildContact, and the children would not
    // be filtered one by one.
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  }
  record->object = std::move(body);
  // The body was built with a positive mass and so as a dynamic one; this makes it fixed or
  // key-framed where asked. It reads the body through the record, so the record must own it by
  // now.
  ApplyMotionType(*record);
  return record->id;
}

void AddEntity(WorldId worldId, ObjectId id) {
  WorldRecord* world = FindWorld(worldId);
  ObjectRecord* record = FindObject(id);
  // A body already in a world is left there, so adding twice is harmless. Phantoms go through
  // AddPhantom.
  if (world == nullptr || record == nullptr || record->phantom || record->world != nullptr) return;
  AddToWorld(*world, *record);
}

// Ends the body's life, in a world or not: the id is no longer good afterwards, unlike that of a
// phantom after RemovePhantom.
void RemoveEntity(ObjectId id) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->phantom) return;
  if (record->world != nullptr) {
    // Done before TakeFromWorld, which clears the world pointer these calls need.
    DetachConstraints(*record->world, id);
    DetachActions(*record->world, id);
  }
  TakeFromWorld(*record);
  FreeObject(record);
}

void SetMotionType(ObjectId id, MotionType type) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->phantom) return;
  record->motionType = type;
  ApplyMotionType(*record);
}

MotionType GetMotionType(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record ? record->motionType : MOTION_FIXED;
}

void GetTransform(ObjectId id, Vec3& position, Quat& rotation) {
  const ObjectRecord* record = FindObject(id);
  // An unknown id leaves both outputs as the caller set them.
  if (record == nullptr) return;
  if (record->aabbPhantom) {
    position = FromBt((record->aabbMin + record->aabbMax) * 0.5f);
    rotation = Quat{};
    return;
  }
  const btTransform& transform = record->object->getWorldTransform();
  position = FromBt(transform.getOrigin());
  rotation = FromBt(transform.getRotation());
}

void SetTransform(ObjectId id, const Vec3& position, const Quat& rotation) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->aabbPhantom) return;
  // A fixed body can be placed freely until it is added; in a world the call is ignored. Phantoms
  // are let through whatever motion type their record holds.
  if (record->world != nullptr && record->motionType == MOTION_FIXED && !record->phantom) return;
  record->object->setWorldTransform(TransformOf(position, rotation));
  // For a kinematic body the engine derives velocity from this earlier transform to the present
  // one. Without the line, a jump of 100 units in a step of 1/60 would count as a speed of 6000
  // and throw aside whatever it touches.
  record->object->setInterpolationWorldTransform(record->object->getWorldTransform());
  if (record->world != nullptr) {
    // Unforced, so it wakes a sleeping dynamic body but leaves static and kinematic ones and
    // phantoms with simulation disabled as they are.
    record->object->activate();
    // Lets ray casts and contact tests made before the next step find the object at its new place.
    record->world->world->updateSingleAabb(record->object.get());
  }
}

void SetPosition(ObjectId id, const Vec3& position) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->aabbPhantom) return;
  SetTransform(id, position, FromBt(record->object->getWorldTransform().getRotation()));
}

Vec3 GetLinearVelocity(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->Body() ? FromBt(record->Body()->getLinearVelocity()) : Vec3{};
}

Vec3 GetAngularVelocity(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->Body() ? FromBt(record->Body()->getAngularVelocity()) : Vec3{};
}

void SetLinearVelocity(ObjectId id, const Vec3& velocity) {
  const ObjectRecord* record = FindObject(id);
  if (record && record->Body()) record->Body()->setLinearVelocity(ToBt(velocity));
}

void SetAngularVelocity(ObjectId id, const Vec3& velocity) {
  const ObjectRecord* record = FindObject(id);
  if (record && record->Body()) record->Body()->setAngularVelocity(ToBt(velocity));
}

// Gives the mass in the record, which a fixed or key-framed body keeps. GetInverseMass asks the
// engine instead and gives 0 for those.
float GetMass(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->Body() ? record->mass : 0.0f;
}

bool IsActive(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->Body() && record->Body()->isActive();
}

void Activate(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr || record->world == nullptr) return;
  btRigidBody* body = record->Body();
  // Forced, because the plain call skips static and kinematic bodies.
  body->activate(true);
  // Deactivate can put even a body that never deactivates to sleep, and waking leaves it in the
  // ordinary active state. This restores the lasting one.
  if (record->neverDeactivates && body->getActivationState() != DISABLE_DEACTIVATION) {
    body->setActivationState(DISABLE_DEACTIVATION);
  }
}

void Deactivate(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr || record->world == nullptr) return;
  // The forced call is needed to get a body out of DISABLE_DEACTIVATION. The record's
  // neverDeactivates flag is untouched, so Activate can honour it later.
  record->Body()->forceActivationState(ISLAND_SLEEPING);
}

void SetAutoDeactivation(ObjectId id, bool enabled) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr) return;
  record->neverDeactivates = !enabled;
  btRigidBody* body = record->Body();
  if (!enabled) {
    // A sleeping body is not woken by this setting; it takes up the new state when Activate wakes
    // it.
    if (body->isActive()) body->forceActivationState(DISABLE_DEACTIVATION);
  } else if (body->getActivationState() == DISABLE_DEACTIVATION && record->motionType != MOTION_KEYFRAMED) {
    // Back to the ordinary state, from which the engine may put the body to sleep. Key-framed
    // bodies are excepted, since they have to stay awake.
    body->forceActivationState(ACTIVE_TAG);
  }
}

void ApplyForce(ObjectId id, const Vec3& force) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr) return;
  // Bullet does not integrate a sleeping body, so it is woken first. The force gathers until the
  // next step and is cleared after it; a steady push has to be applied before each step, while an
  // impulse changes the velocity at once.
  Activate(id);
  record->Body()->applyCentralForce(ToBt(force));
}

void ApplyForceAtPoint(ObjectId id, const Vec3& force, const Vec3& point) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr) return;
  Activate(id);
  btRigidBody* body = record->Body();
  // Bullet takes the point as an offset from the centre of mass in world axes. A force of 10 along
  // y applied 2 along x from the centre adds a torque of 20 about z.
  body->applyForce(ToBt(force), ToBt(point) - body->getCenterOfMassPosition());
}

namespace {

// The body an impulse can move (a rigid body with mass), woken so the impulse is not
// lost to its sleep; null for anything else.
btRigidBody* MovableBodyWoken(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  // Fixed and key-framed bodies have an inverse mass of zero, so they are not even woken.
  if (record == nullptr || record->Body() == nullptr || record->Body()->getInvMass() == 0.0f) return nullptr;
  Activate(id);
  return record->Body();
}

}  // namespace

void ApplyPointImpulse(ObjectId id, const Vec3& impulse, const Vec3& point) {
  if (btRigidBody* body = MovableBodyWoken(id))
    body->applyImpulse(ToBt(impulse), ToBt(point) - body->getCenterOfMassPosition());
}

void ApplyLinearImpulse(ObjectId id, const Vec3& impulse) {
  if (btRigidBody* body = MovableBodyWoken(id)) body->applyCentralImpulse(ToBt(impulse));
}

void ApplyAngularImpulse(ObjectId id, const Vec3& impulse) {
  if (btRigidBody* body = MovableBodyWoken(id)) body->applyTorqueImpulse(ToBt(impulse));
}

// Tells how much the velocity at the point changes along the direction for an impulse of 1 in that
// direction. The direction should have unit length, since the result grows with its square.
// Immovable bodies give 0.
float GetInverseEffectiveMass(ObjectId id, const Vec3& point, const Vec3& direction) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr) return 0.0f;
  const btRigidBody* body = record->Body();
  const btVector3 r = ToBt(point) - body->getCenterOfMassPosition();
  const btVector3 n = ToBt(direction);
  const btVector3 rn = r.cross(n);
  // The first term is the push on the whole body, the second the turning it causes. With an
  // inverse mass of 0.5, an arm of 1 along x, a push along y and an inverse inertia of 3 about z,
  // the result is 0.5 + 3 = 3.5.
  return body->getInvMass() * n.length2() + rn.dot(body->getInvInertiaTensorWorld() * rn);
}

void ApplyHardKeyFrame(ObjectId id, const Vec3& position, const Quat& rotation, float inverseStep) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr) return;
  btRigidBody* body = record->Body();
  const btTransform target = TransformOf(position, rotation);
  btVector3 linear, angular;
  // Finds the velocities that cover the way to the target in one step. A target 0.05 away with an
  // inverse step of 60 gives a speed of 3, and for a key-framed body MoveKeyFramedBodies then
  // covers 0.05 in a step of 1/60.
  btTransformUtil::calculateVelocity(body->getWorldTransform(), target, inverseStep > 0.0f ? 1.0f / inverseStep : 0.0f,
                                     linear, angular);
  // Without a usable step length the division above yields nothing meaningful, so the body is
  // stopped instead.
  if (!(inverseStep > 0.0f)) linear = angular = btVector3(0, 0, 0);
  body->setLinearVelocity(linear);
  body->setAngularVelocity(angular);
  Activate(id);
}

float GetInverseMass(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->Body() ? record->Body()->getInvMass() : 0.0f;
}

namespace {

// Notes whether any pair the world's filter allows is penetrating.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
  PenetrationCallback(const ObjectRecord& body, const CollisionFilter* filter) : m_body(body), m_filter(filter) {}

  // Takes the place of Bullet's group and mask test for this query. The body itself is skipped
  // because its own proxy lies within the bounds being searched.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRecord* other = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (other == nullptr || other == &m_body || other->phantom) return false;
    return m_filter == nullptr || m_filter->IsCollisionEnabled(m_body.filterInfo, other->filterInfo);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    // Only real overlap counts here: surfaces that just touch at distance 0 are no penetration,
    // although ReportContacts would report them.
    if (point.getDistance() < 0.0f) penetrating = true;
    return 0.0f;
  }

  const ObjectRecord& m_body;
  const CollisionFilter* m_filter;
  bool penetrating = false;
};

}  // namespace

bool HasPenetrations(ObjectId id) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->Body() == nullptr || record->world == nullptr) return false;
  PenetrationCallback callback(*record, record->world->filter);
  // Runs a narrow phase of its own from the present transforms, so the answer is right after a
  // body was placed, without waiting for a step.
  record->world->world->contactTest(record->object.get(), callback);
  return callback.penetrating;
}

// ---- Phantoms ----------------------------------------------------------------------

ObjectId CreateSimpleShapePhantom(ShapeId shape, const Vec3& position, uint32_t filterInfo) {
  ShapeRecord* shapeRecord = FindShape(shape);
  if (shapeRecord == nullptr) return 0;
  ObjectRecord* record = NewObject();
  if (record == nullptr) return 0;
  record->phantom = true;
  record->shape = shape;
  AddShapeReference(shape);
  record->filterInfo = filterInfo;
  // A plain collision object, not a rigid body, so functions that need a body, such as those for
  // velocity and force, do nothing with a phantom's id.
  auto object = std::make_unique<btCollisionObject>();
  object->setCollisionShape(shapeRecord->shape.get());
  object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
  object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(position)));
  object->setUserPointer(record);
  record->object = std::move(object);
  return record->id;
}

ObjectId CreateAabbPhantom(const Vec3& min, const Vec3& max, uint32_t filterInfo) {
  ObjectRecord* record = NewObject();
  if (record == nullptr) return 0;
  record->phantom = true;
  // No engine object is made, so record->object stays null, and code that uses it must deal with
  // aabbPhantom first. Rays and contact tests do not find such a box either.
  record->aabbPhantom = true;
  record->filterInfo = filterInfo;
  record->aabbMin = ToBt(min);
  record->aabbMax = ToBt(max);
  return record->id;
}

void AddPhantom(WorldId worldId, ObjectId id) {
  WorldRecord* world = FindWorld(worldId);
  ObjectRecord* record = FindObject(id);
  if (world == nullptr || record == nullptr || !record->phantom || record->world != nullptr) return;
  if (record->aabbPhantom) {
    record->world = world;
    record->entry = world->entries++;
    // The world's own list is the only place that knows of a box phantom; DestroyWorld finds it
    // there.
    world->aabbPhantoms.push_back(record);
    return;
  }
  AddToWorld(*world, *record);
}

void RemovePhantom(ObjectId id) {
  ObjectRecord* record = FindObject(id);
  // The record and its id remain, so the phantom can be added again, to another world too.
  if (record != nullptr && record->phantom) TakeFromWorld(*record);
}

void DestroyPhantom(ObjectId id) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || !record->phantom) return;
  TakeFromWorld(*record);
  FreeObject(record);
}

void SetPhantomPosition(ObjectId id, const Vec3& position) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || !record->phantom) return;
  if (record->aabbPhantom) {
    // The size is kept and only the centre moves: a box from (0, 0, 0) to (2, 4, 2) placed at (10,
    // 0, 0) runs from (9, -2, -1) to (11, 2, 1).
    const btVector3 half = (record->aabbMax - record->aabbMin) * 0.5f;
    record->aabbMin = ToBt(position) - half;
    record->aabbMax = ToBt(position) + half;
    return;
  }
  btTransform transform = record->object->getWorldTransform();
  transform.setOrigin(ToBt(position));
  record->object->setWorldTransform(transform);
  // The step may be skipping this phantom, so its bounds in the broad phase are renewed here.
  if (record->world != nullptr) record->world->world->updateSingleAabb(record->object.get());
}

void SetPhantomShape(ObjectId id, ShapeId shape) {
  ObjectRecord* record = FindObject(id);
  ShapeRecord* shapeRecord = FindShape(shape);
  if (record == nullptr || !record->phantom || record->aabbPhantom || shapeRecord == nullptr) return;
  if (record->shape == shape) return;
  // The new shape is referenced before the old one is let go, and the old one goes only after the
  // engine object has stopped pointing to it.
  AddShapeReference(shape);
  const ShapeId old = record->shape;
  record->shape = shape;
  record->object->setCollisionShape(shapeRecord->shape.get());
  if (record->world != nullptr) record->world->world->updateSingleAabb(record->object.get());
  RemoveShapeReference(old);
}

namespace {

// Writes the objects' handles in the order they entered their world, at most
// `capacity` of them, and returns how many there are.
int ListInEntryOrder(std::vector<const ObjectRecord*>& objects, ObjectId* found, int capacity) {
  // Bullet fills the gap left by a removed object with its last one, so the order of its array
  // changes over time; sorting by entry gives callers a steady order.
  std::sort(objects.begin(), objects.end(),
            [](const ObjectRecord* a, const ObjectRecord* b) { return a->entry < b->entry; });
  const int count = static_cast<int>(objects.size());
  // With five objects and a capacity of three, the first three ids are written and 5 is returned,
  // so a caller can tell that its buffer was too small.
  for (int i = 0; i < count && i < capacity; ++i) found[i] = objects[i]->id;
  return count;
}

}  // namespace

// Compares bounds with bounds, not the shapes themselves, so an object near a corner may be listed
// without being touched; GetPenetratingObjects tests the shapes. Box phantoms are not in the
// engine's array and so are never found. A body may ask too and, like a shape phantom, meets
// bodies only.
int GetOverlappingObjects(ObjectId id, ObjectId* found, int capacity) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->world == nullptr) return 0;
  btVector3 min, max;
  if (record->aabbPhantom) {
    min = record->aabbMin;
    max = record->aabbMax;
  } else {
    record->object->getCollisionShape()->getAabb(record->object->getWorldTransform(), min, max);
  }
  std::vector<const ObjectRecord*> overlapping;
  const CollisionFilter* filter = record->world->filter;
  btCollisionObjectArray& objects = record->world->world->getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const ObjectRecord* other = RecordOf(objects[i]);
    // A box meets shape phantoms too (a character's proxy, a pickup's phantom); a shape
    // phantom meets bodies only.
    if (other == record || (other->phantom && !record->aabbPhantom)) continue;
    btVector3 otherMin, otherMax;
    // Worked out afresh from the present transform, since the broad phase's copy for a sleeping
    // object is not renewed by steps.
    objects[i]->getCollisionShape()->getAabb(objects[i]->getWorldTransform(), otherMin, otherMax);
    // Boxes that share just a face or an edge count as overlapping.
    if (!TestAabbAgainstAabb2(min, max, otherMin, otherMax)) continue;
    if (filter != nullptr && !filter->IsCollisionEnabled(record->filterInfo, other->filterInfo)) continue;
    overlapping.push_back(other);
  }
  return ListInEntryOrder(overlapping, found, capacity);
}

namespace {

// Gathers the bodies a phantom's shape penetrates that the world's filter lets it
// meet, each once.
struct PenetratingObjectsCallback : btCollisionWorld::ContactResultCallback {
  PenetratingObjectsCallback(const ObjectRecord& phantom, const CollisionFilter* filter)
      : m_phantom(phantom), m_filter(filter) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRecord* other = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (other == nullptr || other == &m_phantom || other->phantom) return false;
    return m_filter == nullptr || m_filter->IsCollisionEnabled(m_phantom.filterInfo, other->filterInfo);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    if (!(point.getDistance() < 0.0f)) return 0.0f;
    // Bullet may pass the phantom as either side of the contact, so the other object is picked by
    // comparing with the phantom's own.
    const btCollisionObject* object = a->getCollisionObject() == m_phantom.object.get() ? b->getCollisionObject()
                                                                                      : a->getCollisionObject();
    const ObjectRecord* other = RecordOf(object);
    // One object can give several points, and parts of its shape can each add more, so it is
    // looked up before it is added.
    if (other != nullptr && std::find(found.begin(), found.end(), other) == found.end()) found.push_back(other);
    return 0.0f;
  }

  const ObjectRecord& m_phantom;
  const CollisionFilter* m_filter;
  std::vector<const ObjectRecord*> found;
};

}  // namespace

int GetPenetratingObjects(ObjectId id, ObjectId* found, int capacity) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr || record->world == nullptr || !record->phantom || record->aabbPhantom) return 0;
  PenetratingObjectsCallback callback(*record, record->world->filter);
  // Tests the phantom directly against objects near its bounds, which works although phantoms have
  // no pairs in the dispatcher.
  record->world->world->contactTest(record->object.get(), callback);
  return ListInEntryOrder(callback.found, found, capacity);
}

// ---- World objects -------------------------------------------------------------------

ShapeId GetObjectShape(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record ? record->shape : 0;
}

WorldId GetObjectWorld(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->world ? record->world->id : 0;
}

bool IsPhantom(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record && record->phantom;
}

uint32_t GetCollisionFilterInfo(ObjectId id) {
  const ObjectRecord* record = FindObject(id);
  return record ? record->filterInfo : 0;
}

void SetCollisionFilterInfo(ObjectId id, uint32_t filterInfo) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr) return;
  // Stored first, because the search for new pairs below already asks the filter with this value.
  record->filterInfo = filterInfo;
  if (record->world == nullptr || record->aabbPhantom) return;
  btDiscreteDynamicsWorld& world = *record->world->world;
  // Drops the object's pairs and lets the broad phase find them again under the new
  // filter info.
  world.getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(record->object->getBroadphaseHandle(),
                                                                        world.getDispatcher());
  // Removes the object's proxy and makes a new one, so neighbours it already overlaps are looked
  // at again. Without this, a pair refused under the old value would not form while both objects
  // stayed put.
  world.refreshBroadphaseProxy(record->object.get());
}

void GetAabb(ObjectId id, Vec3& min, Vec3& max) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr) return;
  if (record->aabbPhantom) {
    min = FromBt(record->aabbMin);
    max = FromBt(record->aabbMax);
    return;
  }
  // Taken from the shape and the present transform, so this is right for an object outside a world
  // as well.
  btVector3 low, high;
  record->object->getCollisionShape()->getAabb(record->object->getWorldTransform(), low, high);
  min = FromBt(low);
  max = FromBt(high);
}

void AddProperty(ObjectId id, uint32_t key, uintptr_t value) {
  ObjectRecord* record = FindObject(id);
  if (record == nullptr) return;
  // A key occurs at most once in the list, so setting it again replaces its value. The value is a
  // bare number to this code: if it holds a pointer, the caller still owns what it points to.
  for (auto& property : record->properties) {
    if (property.first == key) {
      property.second = value;
      return;
    }
  }
  record->properties.emplace_back(key, value);
}

void RemoveProperty(ObjectId id, uint32_t key) {
  if (ObjectRecord* record = FindObject(id)) {
    std::erase_if(record->properties, [key](const auto& property) { return property.first == key; });
  }
}

bool HasProperty(ObjectId id, uint32_t key) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr) return false;
  for (const auto& property : record->properties) {
    if (property.first == key) return true;
  }
  return false;
}

// An absent key gives 0, just as a stored 0 does; HasProperty tells the two apart.
uintptr_t GetProperty(ObjectId id, uint32_t key) {
  const ObjectRecord* record = FindObject(id);
  if (record == nullptr) return 0;
  for (const auto& property : record->properties) {
    if (property.first == key) return property.second;
  }
  return 0;
}

// ---- Ray casts ---------------------------------------------------------------------

void ClosestRayHitCollector::AddRayHit(const RayHit& newHit) {
  // Lowering the bound with each hit lets the cast skip whatever lies farther. After a hit at 0.6,
  // one at 0.8 is refused and one at 0.3 takes its place; an equal fraction replaces the earlier
  // hit. The lowered bound stays, so a collector used for another cast starts from it.
  if (newHit.hitFraction > earlyOutHitFraction) return;
  hit = newHit;
  earlyOutHitFraction = newHit.hitFraction;
}

void AllRayHitCollector::AddRayHit(const RayHit& newHit) {
  // The bound is not lowered here, so nearer hits do not hide farther ones.
  if (newHit.hitFraction > earlyOutHitFraction) return;
  // Kept sorted as they arrive; when full, the farthest gives way to a nearer one.
  int slot = numHits;
  if (numHits == kMaxHits) {
    // When full, a hit no nearer than the last one kept is dropped, also when the two are equal.
    if (newHit.hitFraction >= hits[kMaxHits - 1].hitFraction) return;
    slot = kMaxHits - 1;
  } else {
    ++numHits;
  }
  // Moves farther hits up one place to make room: adding 0.3 to 0.2 and 0.5 shifts 0.5 and lands
  // between them. The strict comparison keeps equal hits in the order they came.
  while (slot > 0 && hits[slot - 1].hitFraction > newHit.hitFraction) {
    hits[slot] = hits[slot - 1];
    --slot;
  }
  hits[slot] = newHit;
}

void AllRayHitCollector::SortHits() {
  // Hits added through AddRayHit are in order already, and the stable sort leaves equal ones as
  // they stand.
  std::stable_sort(hits, hits + numHits, [](const RayHit& a, const RayHit& b) { return a.hitFraction < b.hitFraction; });
}

namespace {

// Rays against meshes, through the engine's ray test. That test misses a surface at
// (or within a hair of) the ray's end, so the cast runs kRayOverrun past it and
// fractions are taken back to the caller's segment; hits beyond the collector's
// early-out fraction are still left out.
struct MeshRayAdapter : btCollisionWorld::RayResultCallback {
  MeshRayAdapter(const WorldRayCastInput& input, RayHitCollector& collector, const CollisionFilter* filter,
                 float stretch)
      : m_input(input), m_collector(collector), m_filter(filter), m_stretch(stretch) {}

  static constexpr float kRayOverrun = 0.01f;
  // Converts the collector's bound from the caller's segment to the longer engine ray. With a
  // segment of length 1 the stretch is 1.01, so a bound of 1 becomes about 0.990. Bullet takes
  // only hits strictly below its bound, so the value is raised by one float step to let a hit
  // exactly on it through.
  void FollowCollector() { m_closestHitFraction = std::nextafter(m_collector.earlyOutHitFraction / m_stretch, 2.0f); }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const ObjectRecord* record = RecordOf(result.m_collisionObject);
    const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    const bool isList = GetShapeKind(record->shape) == ShapeKind::List;
    if (isList && m_input.enableShapeCollectionFilter && m_filter != nullptr &&
        !m_filter->IsRayCollisionEnabled(m_input, ChildFilterInfo(record->shape, part, record->filterInfo))) {
      // Bullet takes the returned value as its new search limit, so handing back the present one
      // ignores this hit without shortening the ray.
      return m_closestHitFraction;
    }
    RayHit hit;
    // Depending on the shape, Bullet gives the normal in the object's axes; it is then rotated so
    // that the collector always gets world axes.
    btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                          : result.m_collisionObject->getWorldTransform().getBasis() *
                                                result.m_hitNormalLocal;
    if (normal.length2() > 0.0f) normal.normalize();
    hit.normal = FromBt(normal);
    // On a segment of length 2 the stretch is 1.005, so an engine fraction of 0.5 lies 1.005 along
    // the ray and becomes 0.5025 of the caller's segment. A hit in the overrun comes out above 1
    // and fails the next test when the bound is 1.
    hit.hitFraction = result.m_hitFraction * m_stretch;
    if (hit.hitFraction > m_collector.earlyOutHitFraction) return m_closestHitFraction;
    hit.shapeKey = part >= 0 ? static_cast<uint32_t>(part) : 0xFFFFFFFFu;
    hit.shape = isList ? LeafShape(record->shape, part) : record->shape;
    hit.rootCollidable = record->id;
    m_collector.AddRayHit(hit);
    // The collector may have lowered its bound, and Bullet should search no farther than that.
    FollowCollector();
    return m_closestHitFraction;
  }

  const WorldRayCastInput& m_input;
  RayHitCollector& m_collector;
  const CollisionFilter* m_filter;
  float m_stretch;
};

// Hands an object's exact hits to the collector, the list children the filter
// refuses left out.
struct ExactRayAdapter : ExactRaySink {
  ExactRayAdapter(const WorldRayCastInput& input, RayHitCollector& collector, const CollisionFilter* filter)
      : m_input(input), m_collector(collector), m_filter(filter) {}

  bool AcceptsChild(uint32_t childFilterInfo) const override {
    return !m_input.enableShapeCollectionFilter || m_filter == nullptr ||
           m_filter->IsRayCollisionEnabled(m_input, childFilterInfo);
  }
  // Read from the collector at each call, so a hit found earlier in the cast already narrows the
  // search.
  double MaxFraction() const override { return m_collector.earlyOutHitFraction; }
  void AddHit(const ExactRayHit& exact) override {
    RayHit hit;
    hit.normal = FromBt(exact.normal);
    hit.hitFraction = static_cast<float>(exact.fraction);
    // Tested again after the cast to float, which can round a fraction up past the bound.
    if (hit.hitFraction > m_collector.earlyOutHitFraction) return;
    hit.shapeKey = exact.shapeKey;
    hit.shape = exact.leaf;
    hit.rootCollidable = m_object;
    m_collector.AddRayHit(hit);
  }

  const WorldRayCastInput& m_input;
  RayHitCollector& m_collector;
  const CollisionFilter* m_filter;
  // The exact hit does not name its object, so WorldRay sets this before each cast.
  ObjectId m_object = 0;
};

// Every object whose bounds the broad phase finds along the ray: the filter on the
// object first, then the exact test of its shape, or the engine's for a mesh.
class WorldRay : public btBroadphaseRayCallback {
 public:
  WorldRay(const WorldRayCastInput& input, RayHitCollector& collector, const CollisionFilter* filter,
           const btVector3& engineFrom, const btVector3& engineTo, float stretch)
      : m_input(input),
        m_filter(filter),
        m_exact(input, collector, filter),
        m_mesh(input, collector, filter, stretch),
        m_engineFrom(btQuaternion::getIdentity(), engineFrom),
        m_engineTo(btQuaternion::getIdentity(), engineTo) {
    // CastRay has already turned away segments without length, so normalizing is possible here.
    const btVector3 direction = (engineTo - engineFrom).normalized();
    for (int axis = 0; axis < 3; ++axis) {
      // Bullet's walk through the bounds multiplies by these inverses; a ray parallel to an axis
      // gets a very large number in place of a division by zero.
      m_rayDirectionInverse[axis] = direction[axis] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[axis];
    }
    m_signs[0] = m_rayDirectionInverse[0] < 0.0f;
    m_signs[1] = m_rayDirectionInverse[1] < 0.0f;
    m_signs[2] = m_rayDirectionInverse[2] < 0.0f;
    // The direction has unit length, so this is the length of the stretched ray, beyond which
    // bounds are not considered.
    m_lambda_max = direction.dot(engineTo - engineFrom);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ObjectRecord* record = RecordOf(object);
    if (record == nullptr) return true;
    // The filter is asked only when the input enables it. Phantoms with a shape are not left out,
    // so a ray can hit one unless the filter refuses it.
    if (m_input.enableShapeCollectionFilter && m_filter != nullptr &&
        !m_filter->IsRayCollisionEnabled(m_input, record->filterInfo)) {
      return true;
    }
    const ShapeRecord* shape = FindShape(record->shape);
    if (shape != nullptr && shape->exactRays) {
      m_exact.m_object = record->id;
      // The exact test gets the caller's own segment, not the stretched one, so its fractions need
      // no conversion.
      CastExactRay(record->shape, object->getWorldTransform(), ToBt(m_input.from), ToBt(m_input.to), m_exact);
      return true;
    }
    // Objects tested before this one may have lowered the collector's bound through the exact
    // path, which the mesh adapter does not see by itself.
    m_mesh.FollowCollector();
    btCollisionWorld::rayTestSingle(m_engineFrom, m_engineTo, const_cast<btCollisionObject*>(object),
                                    object->getCollisionShape(), object->getWorldTransform(), m_mesh);
    return true;
  }

 private:
  const WorldRayCastInput& m_input;
  const CollisionFilter* m_filter;
  ExactRayAdapter m_exact;
  MeshRayAdapter m_mesh;
  btTransform m_engineFrom, m_engineTo;
};

}  // namespace

void CastRay(WorldId id, const WorldRayCastInput& input, RayHitCollector& collector) {
  WorldRecord* world = FindWorld(id);
  if (world == nullptr) return;
  const btVector3 from = ToBt(input.from);
  const btVector3 segment = ToBt(input.to) - from;
  const float length = segment.length();
  // A segment of zero length has no direction and gives no hits; the negated form also catches a
  // NaN.
  if (!(length > 0.0f)) return;
  // The overrun is a fixed distance, so its share shrinks with length: 1.001 for a segment of 10,
  // 1.01 for one of 1.
  const float stretch = 1.0f + MeshRayAdapter::kRayOverrun / length;
  const btVector3 engineTo = from + segment * stretch;
  WorldRay ray(input, collector, world->filter, from, engineTo, stretch);
  // The broad phase walks the stretched ray too, so a mesh that only the overrun reaches is still
  // tested. Objects do not come in order of distance, so a collector has to cope with hits in any
  // order.
  world->world->getBroadphase()->rayTest(from, engineTo, ray);
}

}  // namespace kestrel::physics
