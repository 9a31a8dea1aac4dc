// The world's actions (raycast vehicles, tread controllers, extra gravity,
// reorientation): their handle table, their place in a world's step, and the two
// plain ones.

#include <algorithm>
#include <cmath>

#include "platform/os/OSReport.h"
#include "platform/physics/PhysicsPrivate.h"
#include "platform/physics/VehicleActions.h"

namespace kestrel::physics {
namespace detail {
namespace {

// Owns the action records; built on first use. The accessor takes no lock itself, so each caller
// below holds TableLock() while it touches the table.
HandleTable<ActionRecord>& Actions() {
  static HandleTable<ActionRecord> actions("action");
  return actions;
}

// Unlinks the record from its world's list but leaves it in the table, so the handle still
// resolves until the action is destroyed. A record already outside a world is left as it is, which
// makes repeated calls harmless.
void TakeOut(ActionRecord& record) {
  if (record.world == nullptr) return;
  std::erase(record.world->actions, &record);
  record.world = nullptr;
}

}  // namespace

ObjectRecord* MovingBodyInWorld(ObjectId id) {
  ObjectRecord* body = FindObject(id);
  if (body == nullptr || body->Body() == nullptr || body->world == nullptr || body->motionType == MOTION_FIXED ||
      body->motionType == MOTION_KEYFRAMED) {
    return nullptr;
  }
  return body;
}

// Takes ownership: a refused record is destroyed on return. The body must already be in a world,
// because that world's list is the one the action joins.
ActionId AddAction(std::unique_ptr<ActionRecord> record) {
  ObjectRecord* body = MovingBodyInWorld(record->body);
  if (body == nullptr) {
    OSReport("physics: action refused: body 0x%08x is no moving body in a world\n", record->body);
    return 0;
  }
  ActionRecord* kept = record.get();
  {
    std::lock_guard<std::mutex> lock(TableLock());
    kept->id = Actions().Add(std::move(record));
  }
  if (kept->id == 0) return 0;
  kept->world = body->world;
  kept->bodyRecord = body;
  body->world->actions.push_back(kept);
  return kept->id;
}

ActionRecord* FindAction(ActionId id) {
  std::lock_guard<std::mutex> lock(TableLock());
  return Actions().Find(id);
}

void DestroyActionRecord(ActionId id) {
  ActionRecord* record = FindAction(id);
  if (record == nullptr) return;
  TakeOut(*record);
  // Declared before the lock so that it is destroyed after it: the record's destructor then runs
  // with the table mutex released.
  std::unique_ptr<ActionRecord> doomed;
  std::lock_guard<std::mutex> lock(TableLock());
  doomed = Actions().Take(id);
}

void RunActions(WorldRecord& world, float seconds) {
  // An action never adds or removes actions while it runs.
  for (ActionRecord* action : world.actions) action->Apply(world, *action->bodyRecord->Body(), seconds);
}

void DetachActions(WorldRecord& world, ObjectId body) {
  // A copy, because TakeOut erases from world.actions and would upset a loop over the live list.
  // Body 0 takes out every action of the world.
  const std::vector<ActionRecord*> actions = world.actions;
  for (ActionRecord* record : actions) {
    if (body == 0 || record->body == body) TakeOut(*record);
  }
}

namespace {

struct ExtraGravityAction : ActionRecord {
  void Apply(WorldRecord&, btRigidBody& body, float) override {
    // The engine does not integrate a sleeping body, so the force would have no effect without
    // waking it.
    if (!body.isActive()) body.activate(true);
    body.applyCentralForce(force);
  }
  btVector3 force{0, 0, 0};
};

// A damped angular spring about one body axis toward the world's up.
struct ReorientAction : ActionRecord {
  void Apply(WorldRecord&, btRigidBody& body, float seconds) override {
    const btMatrix3x3& basis = body.getWorldTransform().getBasis();
    const btVector3 axis = basis * rotationAxis;
    const btVector3 up = basis * upAxis;
    // The angle the up axis is off the world's, about the rotation axis.
    const btVector3 worldUp(0, 0, 1);
    // Both up vectors lose their part along the axis, since turning about the axis cannot change
    // it. If either nearly vanishes there is no angle to measure, and the step is skipped.
    const btVector3 upInPlane = up - axis * axis.dot(up);
    const btVector3 worldUpInPlane = worldUp - axis * axis.dot(worldUp);
    if (upInPlane.length2() < 1e-12f || worldUpInPlane.length2() < 1e-12f) return;
    const btVector3 a = upInPlane.normalized();
    const btVector3 b = worldUpInPlane.normalized();
    // Signed, so that a positive angle means turning positively about the axis: with axis (1,0,0)
    // and up at (0,1,0), the cross product gives +1 and the angle is +pi/2.
    const float angle = std::atan2(a.cross(b).dot(axis), std::clamp(a.dot(b), -1.0f, 1.0f));
    const float spin = body.getAngularVelocity().dot(axis);
    // A change of angular velocity, independent of inertia: strength 10, angle 0.5, damping 2,
    // spin 1 and 0.1 s give (5 - 2) * 0.1 = 0.3 rad/s.
    const float change = (strength * angle - damping * spin) * seconds;
    // Leaving before activate lets a body that needs no correction fall asleep.
    if (change == 0.0f) return;
    body.activate(true);
    body.setAngularVelocity(body.getAngularVelocity() + axis * change);
  }
  btVector3 rotationAxis{1, 0, 0};
  btVector3 upAxis{0, 0, 1};
  float strength = 0.0f;
  float damping = 0.0f;
};

}  // namespace
}  // namespace detail

using namespace detail;

ActionId CreateExtraGravityAction(ObjectId body, const Vec3& force) {
  if (!Finite(force)) {
    OSReport("physics: extra gravity refused: its force is not a number\n");
    return 0;
  }
  auto record = std::make_unique<ExtraGravityAction>();
  record->body = body;
  record->force = ToBt(force);
  return AddAction(std::move(record));
}

ActionId CreateReorientAction(ObjectId body, const Vec3& rotationAxis, const Vec3& upAxis, float strength,
                              float damping) {
  const btVector3 axis = ToBt(rotationAxis);
  const btVector3 up = ToBt(upAxis);
  // Axes shorter than about 1e-6 are refused before normalized() would divide by their length;
  // Apply's projections rely on a unit rotation axis.
  if (!Finite(rotationAxis) || !Finite(upAxis) || !std::isfinite(strength) || !std::isfinite(damping) ||
      axis.length2() < 1e-12f || up.length2() < 1e-12f) {
    OSReport("physics: reorientation refused: an axis is zero or a value is not a number\n");
    return 0;
  }
  auto record = std::make_unique<ReorientAction>();
  record->body = body;
  record->rotationAxis = axis.normalized();
  record->upAxis = up.normalized();
  record->strength = strength;
  record->damping = damping;
  return AddAction(std::move(record));
}

void DestroyAction(ActionId action) { DestroyActionRecord(action); }

// False both for an unknown handle and for an action that DetachActions has taken out but nobody
// has destroyed yet.
bool IsActionInWorld(ActionId action) {
  const ActionRecord* record = FindAction(action);
  return record != nullptr && record->world != nullptr;
}

}  // namespace kestrel::physics
