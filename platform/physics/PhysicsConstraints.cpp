// Ragdoll joints (cone-twist constraints) and limited hinges over the engine's
// constraints. The bodies a constraint joins do not collide with each other.

#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics {
namespace detail {
namespace {

HandleTable<ConstraintRecord>& Constraints() {
  static HandleTable<ConstraintRecord> constraints("constraint");
  return constraints;
}

ConstraintRecord* FindConstraint(ConstraintId id) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Constraints().Find(id);
}

ConstraintId Keep(std::unique_ptr<ConstraintRecord> record) {
  ConstraintRecord* kept = record.get();
  std::lock_guard<std::mutex> lock(TableLock());
  kept->id = Constraints().Add(std::move(record));
  return kept->id;
}

void TakeOut(ConstraintRecord& record) {
  if (record.world == nullptr) return;
  record.world->world->removeConstraint(record.constraint.get());
  std::erase(record.world->constraints, &record);
  record.world = nullptr;
}

// A unit vector, or the fallback for a zero one.
btVector3 UnitOr(const Vec3& v, const btVector3& fallback) {
  const btVector3 axis = ToBt(v);
  return axis.length2() > 1e-12f ? axis.normalized() : fallback;
}

// The frame whose x axis is the twist axis and whose y axis is the plane axis made
// perpendicular to it, at the pivot.
btTransform JointFrame(const Vec3& pivot, const Vec3& twistAxis, const Vec3& planeAxis) {
  const btVector3 x = UnitOr(twistAxis, btVector3(1, 0, 0));
  btVector3 y = ToBt(planeAxis);
  y -= x * x.dot(y);
  if (y.length2() < 1e-8f) {
    btVector3 z;
    btPlaneSpace1(x, y, z);
  }
  y.normalize();
  const btVector3 z = x.cross(y);
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  return btTransform(basis, ToBt(pivot));
}

// Friction on a hinge: a motor holding zero speed with that much torque.
constexpr float kFrictionStep = 1.0f / 30.0f;

}  // namespace

void DetachConstraints(WorldRecord& world, ObjectId body) {
  const std::vector<ConstraintRecord*> constraints = world.constraints;
  for (ConstraintRecord* record : constraints) {
    if (body == 0 || record->bodyA == body || record->bodyB == body) TakeOut(*record);
  }
}

}  // namespace detail

using namespace detail;

ConstraintId CreateRagdollConstraint(const RagdollConstraintCinfo& cinfo) {
  const ObjectRecord* a = FindObject(cinfo.bodyA);
  const ObjectRecord* b = FindObject(cinfo.bodyB);
  if (a == nullptr || b == nullptr || a->Body() == nullptr || b->Body() == nullptr || a == b) return 0;
  btTransform frameA = JointFrame(cinfo.pivotInA, cinfo.twistAxisInA, cinfo.planeAxisInA);
  const btTransform frameB = JointFrame(cinfo.pivotInB, cinfo.twistAxisInB, cinfo.planeAxisInB);
  // The engine's twist limit is symmetric: the frame on A turns to the middle of the
  // twist range.
  const float twistMiddle = 0.5f * (cinfo.twistMinAngle + cinfo.twistMaxAngle);
  frameA.setBasis(frameA.getBasis() * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), twistMiddle)));
  const float cone = std::max(cinfo.coneMaxAngle, 0.0f);
  const float plane = std::min(cone, std::max(std::fabs(cinfo.planeMinAngle), std::fabs(cinfo.planeMaxAngle)));
  const float twist = std::max(0.5f * (cinfo.twistMaxAngle - cinfo.twistMinAngle), 0.0f);
  auto joint = std::make_unique<btConeTwistConstraint>(*a->Body(), *b->Body(), frameA, frameB);
  // Swing span 1 turns the twist axis toward the plane axis, span 2 across it.
  joint->setLimit(plane, cone, twist);
  auto record = std::make_unique<ConstraintRecord>();
  record->bodyA = cinfo.bodyA;
  record->bodyB = cinfo.bodyB;
  record->constraint = std::move(joint);
  return Keep(std::move(record));
}

ConstraintId CreateLimitedHingeConstraint(const LimitedHingeConstraintCinfo& cinfo) {
  const ObjectRecord* a = FindObject(cinfo.bodyA);
  const ObjectRecord* b = FindObject(cinfo.bodyB);
  if (a == nullptr || b == nullptr || a->Body() == nullptr || b->Body() == nullptr || a == b) return 0;
  // The engine's hinge turns about the frames' z axes, its angle measured from x.
  auto frame = [](const Vec3& pivot, const Vec3& axis, const Vec3& perp) {
    const btTransform twist = JointFrame(pivot, axis, perp);
    const btMatrix3x3& m = twist.getBasis();
    const btVector3 z = m.getColumn(0), x = m.getColumn(1), y = z.cross(x);
    return btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), ToBt(pivot));
  };
  auto hinge = std::make_unique<btHingeConstraint>(*a->Body(), *b->Body(),
                                                   frame(cinfo.pivotInA, cinfo.axisInA, cinfo.perpAxisInA),
                                                   frame(cinfo.pivotInB, cinfo.axisInB, cinfo.perpAxisInB));
  hinge->setLimit(cinfo.minAngle, cinfo.maxAngle);
  if (cinfo.maxFrictionTorque > 0.0f) hinge->enableAngularMotor(true, 0.0f, cinfo.maxFrictionTorque * kFrictionStep);
  auto record = std::make_unique<ConstraintRecord>();
  record->bodyA = cinfo.bodyA;
  record->bodyB = cinfo.bodyB;
  record->constraint = std::move(hinge);
  return Keep(std::move(record));
}

void AddConstraint(WorldId worldId, ConstraintId id) {
  WorldRecord* world = FindWorld(worldId);
  ConstraintRecord* record = FindConstraint(id);
  if (world == nullptr || record == nullptr || record->world != nullptr) return;
  const ObjectRecord* a = FindObject(record->bodyA);
  const ObjectRecord* b = FindObject(record->bodyB);
  if (a == nullptr || b == nullptr || a->world != world || b->world != world) return;
  world->world->addConstraint(record->constraint.get(), true);
  record->world = world;
  world->constraints.push_back(record);
}

void RemoveConstraint(ConstraintId id) {
  ConstraintRecord* record = FindConstraint(id);
  if (record == nullptr) return;
  TakeOut(*record);
  std::unique_ptr<ConstraintRecord> doomed;
  std::lock_guard<std::mutex> lock(TableLock());
  doomed = Constraints().Take(id);
}

WorldId GetConstraintWorld(ConstraintId id) {
  const ConstraintRecord* record = FindConstraint(id);
  return record != nullptr && record->world != nullptr ? record->world->id : 0;
}

}  // namespace kestrel::physics
