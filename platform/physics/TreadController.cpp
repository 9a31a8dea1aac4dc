// The tread contact controller: traction of a tracked chassis from its contacts with
// what it touches. A contact point belongs to a tread when the chassis' side of it
// lies on that tread's child of the chassis' list shape (the engine keeps the child
// index in the point); the engine's manifolds are the touching pairs.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/host/LinearCongruentialStep.h"
#include "platform/os/OSReport.h"
#include "platform/physics/PhysicsPrivate.h"
#include "platform/physics/VehicleActions.h"

namespace kestrel::physics {
namespace detail {
namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kNoTread = -1;
// The chassis counts as moving above this blend of averaged speeds, and a tread as
// running above this speed.
constexpr float kMovingEnergy = 0.015f;
constexpr float kAngularWeight = 0.1f;
constexpr float kRunningTreadSpeed = 0.01f;
constexpr int kEnergyEntries = 4;

struct EnergyEntry {
  btVector3 linear{0, 0, 0};
  btVector3 angular{0, 0, 0};
  float seconds = 0.0f;
};

struct TreadControllerRecord : ActionRecord {
  void Apply(WorldRecord& world, btRigidBody& chassis, float seconds) override;
  void RecordEnergy(const btRigidBody& chassis, float seconds);
  void Average(btVector3& linear, btVector3& angular) const;
  int TreadOf(const btPersistentManifold& manifold, const btManifoldPoint& point) const;
  void ProcessPair(const btPersistentManifold* const* manifolds, int count, btRigidBody& chassis, float upZ);
  // The controller's own sequence of the standard generator, giving bits 16 and up.
  uint32_t NextRandom() {
    random = kestrel::host::LinearCongruentialStep(random);
    return random >> 16;
  }

  // The list children that are the treads; -1 when missing.
  int treadChild[2] = {kNoTread, kNoTread};
  btVector3 treadVelocity[2] = {btVector3(0, 0, 0), btVector3(0, 0, 0)};
  // A refused velocity is said once per controller, not once a frame.
  bool velocityRefusalSaid = false;
  int energyIndex = 0;
  EnergyEntry energy[kEnergyEntries];
  uint32_t random = 1;
  // Each step's working lists, kept so that their storage is reused from step to step:
  // the chassis' manifolds with the body they touch, which of them are grouped, and
  // the group being handed on.
  std::vector<std::pair<ObjectId, const btPersistentManifold*>> touching;
  std::vector<bool> taken;
  std::vector<const btPersistentManifold*> pair;
};

void TreadControllerRecord::RecordEnergy(const btRigidBody& chassis, float seconds) {
  energyIndex = (energyIndex + 1) % kEnergyEntries;
  energy[energyIndex] = EnergyEntry{chassis.getLinearVelocity(), chassis.getAngularVelocity(), seconds};
}

void TreadControllerRecord::Average(btVector3& linear, btVector3& angular) const {
  linear.setZero();
  angular.setZero();
  float total = 0.0f;
  for (const EnergyEntry& entry : energy) {
    linear += entry.linear * entry.seconds;
    angular += entry.angular * entry.seconds;
    total += entry.seconds;
  }
  if (!(total > 0.0f)) {
    linear.setZero();
    angular.setZero();
    return;
  }
  linear /= total;
  angular /= total;
}

// The tread a touching point of the chassis lies on; none for a point that does not
// touch (the engine keeps points a little apart too).
int TreadControllerRecord::TreadOf(const btPersistentManifold& manifold, const btManifoldPoint& point) const {
  if (point.getDistance() > 0.0f) return kNoTread;
  const bool chassisFirst = RecordOf(manifold.getBody0())->id == body;
  const int child = chassisFirst ? point.m_index0 : point.m_index1;
  if (child == treadChild[kLeft]) return kLeft;
  if (child == treadChild[kRight]) return kRight;
  return kNoTread;
}

// The velocity of a body's material at a world point.
btVector3 PointVelocity(const btCollisionObject* object, const btVector3& point) {
  const btRigidBody* body = btRigidBody::upcast(object);
  return body != nullptr ? body->getVelocityInLocalPoint(point - body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
}

void PushAt(btRigidBody& body, const btVector3& force, const btVector3& point) {
  if (body.getInvMass() == 0.0f) return;
  if (!body.isActive()) body.activate(true);
  body.applyForce(force, point - body.getCenterOfMassPosition());
}

void TreadControllerRecord::ProcessPair(const btPersistentManifold* const* manifolds, int count, btRigidBody& chassis,
                                        float upZ) {
  // The pair's points in order: manifold by manifold (the engine keeps one for each
  // child of a list that touches), point by point.
  int counts[2] = {0, 0};
  for (int m = 0; m < count; ++m) {
    for (int i = 0; i < manifolds[m]->getNumContacts(); ++i) {
      const int tread = TreadOf(*manifolds[m], manifolds[m]->getContactPoint(i));
      if (tread != kNoTread) ++counts[tread];
    }
  }
  if (counts[kLeft] == 0 && counts[kRight] == 0) return;
  int chosen[2] = {-1, -1};
  for (int tread : {kLeft, kRight}) {
    if (counts[tread] > 0) chosen[tread] = static_cast<int>(NextRandom() % static_cast<uint32_t>(counts[tread]));
  }
  const btPersistentManifold& first = *manifolds[0];
  const bool chassisFirst = RecordOf(first.getBody0())->id == body;
  const btCollisionObject* otherObject = chassisFirst ? first.getBody1() : first.getBody0();
  btRigidBody* other = const_cast<btRigidBody*>(btRigidBody::upcast(otherObject));
  const btMatrix3x3& basis = chassis.getWorldTransform().getBasis();
  int seen[2] = {0, 0};
  for (int m = 0; m < count; ++m) {
    for (int i = 0; i < manifolds[m]->getNumContacts(); ++i) {
      const btManifoldPoint& point = manifolds[m]->getContactPoint(i);
      const int tread = TreadOf(*manifolds[m], point);
      if (tread == kNoTread || seen[tread]++ != chosen[tread]) continue;
      const btVector3 at = point.getPositionWorldOnB();
      const btVector3 normal = point.m_normalWorldOnB;
      btVector3 slide = chassis.getVelocityInLocalPoint(at - chassis.getCenterOfMassPosition()) -
                        basis * treadVelocity[tread] - PointVelocity(otherObject, at);
      slide -= normal * slide.dot(normal);
      const float speed = slide.length();
      if (speed <= kTreadSlideThreshold) continue;
      const btVector3 direction = slide / speed;
      const float acceleration = kTreadAcceleration * upZ;
      PushAt(chassis, -direction * (acceleration * MassOf(chassis)), at);
      if (other != nullptr) PushAt(*other, direction * (acceleration * MassOf(*other)), at);
    }
  }
}

void TreadControllerRecord::Apply(WorldRecord& world, btRigidBody& chassis, float seconds) {
  RecordEnergy(chassis, seconds);
  // The chassis' up axis in the world: on its roof or past its side the treads grip
  // nothing.
  const float upZ = chassis.getWorldTransform().getBasis()[2][2];
  if (upZ < 0.0f) return;
  btVector3 linear, angular;
  Average(linear, angular);
  if (!(linear.length() + kAngularWeight * angular.length() > kMovingEnergy ||
        treadVelocity[kLeft].length() > kRunningTreadSpeed || treadVelocity[kRight].length() > kRunningTreadSpeed)) {
    return;
  }
  // The chassis' manifolds, gathered by the body they touch (in the order that body
  // was first met, manifolds in the engine's order).
  touching.clear();
  btDispatcher* dispatcher = world.world->getDispatcher();
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    const ObjectRecord* a = RecordOf(manifold->getBody0());
    const ObjectRecord* b = RecordOf(manifold->getBody1());
    if (a == nullptr || b == nullptr || (a->id != body && b->id != body)) continue;
    if (a->phantom || b->phantom || manifold->getNumContacts() == 0) continue;
    touching.emplace_back(a->id == body ? b->id : a->id, manifold);
  }
  taken.assign(touching.size(), false);
  for (size_t i = 0; i < touching.size(); ++i) {
    if (taken[i]) continue;
    pair.clear();
    for (size_t j = i; j < touching.size(); ++j) {
      if (touching[j].first != touching[i].first) continue;
      pair.push_back(touching[j].second);
      taken[j] = true;
    }
    ProcessPair(pair.data(), static_cast<int>(pair.size()), chassis, upZ);
  }
}

TreadControllerRecord* FindTreadController(ActionId id) {
  ActionRecord* record = FindAction(id);
  auto* controller = dynamic_cast<TreadControllerRecord*>(record);
  if (record != nullptr && controller == nullptr) OSReport("physics: action 0x%08x is no tread controller\n", id);
  return controller;
}

// The index of the list child that is the tread, directly or inside a transform.
int ChildIndexOf(ShapeId list, ShapeId tread) {
  if (tread == 0) return kNoTread;
  const int count = GetNumListChildren(list);
  for (int i = 0; i < count; ++i) {
    const ShapeId child = GetListChild(list, i);
    if (child == tread) return i;
    if (GetShapeKind(child) == ShapeKind::Transform && GetTransformChild(child) == tread) return i;
  }
  return kNoTread;
}

}  // namespace
}  // namespace detail

using namespace detail;

ActionId CreateTreadController(ObjectId chassis, ShapeId leftTread, ShapeId rightTread) {
  const ShapeId shape = GetObjectShape(chassis);
  if (shape == 0 || GetShapeKind(shape) != ShapeKind::List) {
    OSReport("physics: tread controller refused: body 0x%08x has no list shape\n", chassis);
    return 0;
  }
  auto record = std::make_unique<TreadControllerRecord>();
  record->body = chassis;
  record->treadChild[kLeft] = ChildIndexOf(shape, leftTread);
  record->treadChild[kRight] = ChildIndexOf(shape, rightTread);
  return AddAction(std::move(record));
}

void SetTreadVelocities(ActionId id, const Vec3& left, const Vec3& right) {
  TreadControllerRecord* controller = FindTreadController(id);
  if (controller == nullptr) return;
  if (!Finite(left) || !Finite(right)) {
    if (!controller->velocityRefusalSaid)
      OSReport("physics: tread controller 0x%08x: tread velocity refused: not a number (said once)\n", id);
    controller->velocityRefusalSaid = true;
    return;
  }
  controller->treadVelocity[kLeft] = ToBt(left);
  controller->treadVelocity[kRight] = ToBt(right);
}

void GetTreadControllerAverageVelocity(ActionId id, Vec3& linear, Vec3& angular) {
  const TreadControllerRecord* controller = FindTreadController(id);
  btVector3 averageLinear(0, 0, 0), averageAngular(0, 0, 0);
  if (controller != nullptr) controller->Average(averageLinear, averageAngular);
  linear = FromBt(averageLinear);
  angular = FromBt(averageAngular);
}

}  // namespace kestrel::physics
