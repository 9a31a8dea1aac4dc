// The character proxy: a shape phantom moved by a velocity. Each integration collects
// the surfaces near the shape as constraint planes, lets the listeners edit them,
// solves the velocity against them (no plane may be approached faster than its
// distance allows), sweeps the shape along the result and stops short of what the
// sweep meets. Rigid bodies met are offered an impulse through the listeners.

#include <cmath>
#include <utility>

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics {

using namespace detail;

namespace {

constexpr float kDetectionMargin = 0.1f;
// What lies within this of the keep distance touches the character: it supports it,
// and the character pushes it.
constexpr float kTouchingMargin = 0.5f * kDetectionMargin;
// A surface steeper than 85 degrees supports nothing; within 5 degrees of vertical
// it is a wall.
constexpr float kCosineOfSteepestSupport = 0.0871558f;
constexpr int kSolverIterations = 12;
constexpr int kSweepIterations = 3;

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Scale(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 Subtract(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A wall holds the character back across up only: pressing into it neither lifts
// the character nor pushes it down, as its slight tilt would.
void MakeWallsVertical(SurfaceConstraint* constraints, int count, const Vec3& up) {
  for (int i = 0; i < count; ++i) {
    Plane& plane = constraints[i].plane;
    const float along = Dot(plane.normal, up);
    if (along == 0.0f || std::fabs(along) > kCosineOfSteepestSupport) continue;
    const Vec3 across = Subtract(plane.normal, Scale(up, along));
    const float length = std::sqrt(Dot(across, across));
    plane.normal = Scale(across, 1.0f / length);
    plane.distance /= length;
  }
}

// The surface the character stands on when pushed along the direction: the touching
// plane most against it, none steeper than 85 degrees from it.
const SurfaceConstraint* FindSupport(const CharacterSolverInput& input, const Vec3& direction, float keepDistance) {
  const SurfaceConstraint* support = nullptr;
  float best = kCosineOfSteepestSupport;
  for (int i = 0; i < input.numConstraints; ++i) {
    const SurfaceConstraint& c = input.constraints[i];
    const float along = -Dot(c.plane.normal, direction);
    if (along > best && c.plane.distance <= keepDistance + kTouchingMargin) {
      best = along;
      support = &c;
    }
  }
  return support;
}

struct ConstraintCollector : btCollisionWorld::ContactResultCallback {
  ConstraintCollector(const ObjectRecord& self, const CollisionFilter* filter, CharacterSolverInput& input)
      : m_self(self), m_filter(filter), m_input(input) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const ObjectRecord* other = RecordOf(static_cast<btCollisionObject*>(proxy->m_clientObject));
    if (other == nullptr || other == &m_self) return false;
    return m_filter == nullptr || m_filter->IsCollisionEnabled(m_self.filterInfo, other->filterInfo);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* wrap0, int, int index0,
                           const btCollisionObjectWrapper* wrap1, int, int index1) override {
    const bool selfFirst = RecordOf(wrap0->getCollisionObject()) == &m_self;
    const btCollisionObject* otherObject = selfFirst ? wrap1->getCollisionObject() : wrap0->getCollisionObject();
    const ObjectRecord* other = RecordOf(otherObject);
    if (other == nullptr || m_input.numConstraints >= m_input.maxConstraints) return 0;
    btVector3 normal = selfFirst ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
    if (normal.length2() <= 0.0f) return 0;
    normal.normalize();
    SurfaceConstraint& constraint = m_input.constraints[m_input.numConstraints++];
    constraint.plane.normal = FromBt(normal);
    constraint.plane.distance = point.getDistance();
    constraint.object = other->id;
    constraint.shapeKey = static_cast<uint32_t>(selfFirst ? index1 : index0);
    constraint.point = FromBt(selfFirst ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
    constraint.priority = 1.0f;
    const btRigidBody* body = btRigidBody::upcast(otherObject);
    constraint.velocity = body ? FromBt(body->getVelocityInLocalPoint(ToBt(constraint.point) - body->getCenterOfMassPosition()))
                               : Vec3{};
    return 0;
  }

  const ObjectRecord& m_self;
  const CollisionFilter* m_filter;
  CharacterSolverInput& m_input;
};

// Hands closest points to the collector as the engine's contact test does, with the
// manifold's order restored.
struct ClosestPointsResult : btManifoldResult {
  ClosestPointsResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                      btCollisionWorld::ContactResultCallback& callback)
      : btManifoldResult(a, b), m_callback(callback) {}
  void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override {
    if (depth > m_closestPointDistanceThreshold) return;
    const bool swapped = m_manifoldPtr != nullptr && m_manifoldPtr->getBody0() != m_body0Wrap->getCollisionObject();
    btManifoldPoint point(btVector3(0, 0, 0), btVector3(0, 0, 0), normalOnB, depth);
    point.m_positionWorldOnA = pointOnB + normalOnB * depth;
    point.m_positionWorldOnB = pointOnB;
    point.m_partId0 = swapped ? m_partId1 : m_partId0;
    point.m_partId1 = swapped ? m_partId0 : m_partId1;
    point.m_index0 = swapped ? m_index1 : m_index0;
    point.m_index1 = swapped ? m_index0 : m_index1;
    const btCollisionObjectWrapper* first = swapped ? m_body1Wrap : m_body0Wrap;
    const btCollisionObjectWrapper* second = swapped ? m_body0Wrap : m_body1Wrap;
    m_callback.addSingleResult(point, first, point.m_partId0, point.m_index0, second, point.m_partId1, point.m_index1);
  }
  btCollisionWorld::ContactResultCallback& m_callback;
};

// Closest points between the phantom and everything whose bounds come within the
// threshold of its own (the engine's contact test looks only at touching bounds).
struct NearObjects : btBroadphaseAabbCallback {
  NearObjects(btCollisionObject& self, btCollisionWorld& world, btCollisionWorld::ContactResultCallback& callback)
      : m_self(self), m_world(world), m_callback(callback) {}
  bool process(const btBroadphaseProxy* proxy) override {
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (other == &m_self || !m_callback.needsCollision(other->getBroadphaseHandle())) return true;
    const btCollisionObjectWrapper self(nullptr, m_self.getCollisionShape(), &m_self, m_self.getWorldTransform(), -1, -1);
    const btCollisionObjectWrapper them(nullptr, other->getCollisionShape(), other, other->getWorldTransform(), -1, -1);
    btCollisionAlgorithm* algorithm = m_world.getDispatcher()->findAlgorithm(&self, &them, nullptr,
                                                                             BT_CLOSEST_POINT_ALGORITHMS);
    if (algorithm == nullptr) return true;
    ClosestPointsResult result(&self, &them, m_callback);
    result.m_closestPointDistanceThreshold = m_callback.m_closestDistanceThreshold;
    algorithm->processCollision(&self, &them, m_world.getDispatchInfo(), &result);
    algorithm->~btCollisionAlgorithm();
    m_world.getDispatcher()->freeCollisionAlgorithm(algorithm);
    return true;
  }
  btCollisionObject& m_self;
  btCollisionWorld& m_world;
  btCollisionWorld::ContactResultCallback& m_callback;
};

// The least speed along a plane's normal (relative to the plane's own velocity) that
// the step allows: a plane farther than the keep distance may be approached by its
// gap in one step, so the character comes to rest at the keep distance; one at the
// keep distance not at all; and a shape closer than that is eased out by half its
// excess per step.
float AllowedSpeed(const CharacterSolverInput& input, const SurfaceConstraint& c, float keepDistance) {
  if (!(input.deltaTime > 0.0f)) return 0.0f;
  const float gap = c.plane.distance - keepDistance;
  if (gap > 0.0f) return -gap / input.deltaTime;
  return -0.5f * gap / input.deltaTime;
}

// The velocity nearest the desired one with n_i . v = b_i on the active planes:
// v = desired + sum of lambda_i n_i. False when the planes are dependent; the
// multipliers say which planes really hold the velocity back (lambda >= 0).
bool SolveActive(const Vec3& desired, const Vec3* normals, const float* targets, int count, Vec3& velocity,
                 float* lambda) {
  float g[3][3], r[3];
  for (int i = 0; i < count; ++i) {
    r[i] = targets[i] - Dot(normals[i], desired);
    for (int j = 0; j < count; ++j) g[i][j] = Dot(normals[i], normals[j]);
  }
  // Gaussian elimination with partial pivoting on at most three rows.
  int order[3] = {0, 1, 2};
  for (int column = 0; column < count; ++column) {
    int pivot = column;
    for (int row = column + 1; row < count; ++row) {
      if (std::fabs(g[order[row]][column]) > std::fabs(g[order[pivot]][column])) pivot = row;
    }
    std::swap(order[column], order[pivot]);
    const float p = g[order[column]][column];
    if (std::fabs(p) < 1e-6f) return false;
    for (int row = column + 1; row < count; ++row) {
      const float f = g[order[row]][column] / p;
      for (int k = column; k < count; ++k) g[order[row]][k] -= f * g[order[column]][k];
      r[order[row]] -= f * r[order[column]];
    }
  }
  for (int column = count - 1; column >= 0; --column) {
    float sum = r[order[column]];
    for (int k = column + 1; k < count; ++k) sum -= g[order[column]][k] * lambda[k];
    lambda[column] = sum / g[order[column]][column];
  }
  velocity = desired;
  for (int i = 0; i < count; ++i) velocity = Add(velocity, Scale(normals[i], lambda[i]));
  return true;
}

// The velocity nearest the desired one that approaches no plane faster than the step
// allows: an active-set solve over at most three planes at a time.
Vec3 Solve(const CharacterSolverInput& input, const Vec3& desired, float keepDistance) {
  int active[3];
  int numActive = 0;
  Vec3 velocity = desired;
  for (int iteration = 0; iteration < kSolverIterations; ++iteration) {
    // The most violated of the inactive planes.
    int worst = -1;
    float worstGap = -1e-5f;
    for (int i = 0; i < input.numConstraints; ++i) {
      const SurfaceConstraint& c = input.constraints[i];
      if (Dot(c.plane.normal, c.plane.normal) <= 0.0f) continue;
      bool isActive = false;
      for (int a = 0; a < numActive; ++a) isActive = isActive || active[a] == i;
      if (isActive) continue;
      const float relative = Dot(Add(velocity, Scale(c.velocity, -1.0f)), c.plane.normal);
      const float gap = relative - AllowedSpeed(input, c, keepDistance);
      if (gap < worstGap) {
        worstGap = gap;
        worst = i;
      }
    }
    if (worst < 0) return velocity;
    if (numActive == 3) return Vec3{};  // boxed in on every side
    active[numActive++] = worst;
    for (;;) {
      Vec3 normals[3];
      float targets[3], lambda[3];
      for (int a = 0; a < numActive; ++a) {
        const SurfaceConstraint& c = input.constraints[active[a]];
        normals[a] = c.plane.normal;
        targets[a] = AllowedSpeed(input, c, keepDistance) + Dot(c.velocity, c.plane.normal);
      }
      if (!SolveActive(desired, normals, targets, numActive, velocity, lambda)) {
        // A plane dependent on the others adds nothing: leave it out.
        --numActive;
        continue;
      }
      int loosest = -1;
      for (int a = 0; a < numActive; ++a) {
        if (lambda[a] < 0.0f && (loosest < 0 || lambda[a] < lambda[loosest])) loosest = a;
      }
      if (loosest < 0) break;
      // A plane pulling the velocity toward itself does not hold it back.
      active[loosest] = active[--numActive];
      if (numActive == 0) {
        velocity = desired;
        break;
      }
    }
  }
  return velocity;
}

// A character on what supports it comes down to the keep distance from it within the
// step, unless it is leaving it.
Vec3 SettleOnSupport(const CharacterSolverInput& input, const Vec3& velocity, const Vec3& up, float keepDistance) {
  const SurfaceConstraint* support = FindSupport(input, Scale(up, -1.0f), keepDistance);
  if (support == nullptr) return velocity;
  const float gap = support->plane.distance - keepDistance;
  const float approach = -gap / input.deltaTime;
  const float along = Dot(Subtract(velocity, support->velocity), support->plane.normal);
  if (!(gap > 0.0f) || along > 0.0f || along <= approach) return velocity;
  return Solve(input, Add(velocity, Scale(support->plane.normal, approach - along)), keepDistance);
}

}  // namespace

CharacterProxy::CharacterProxy(const CharacterProxyCinfo& cinfo)
    : m_position(cinfo.position),
      m_velocity(cinfo.velocity),
      m_up(cinfo.up),
      m_phantom(cinfo.shapePhantom),
      m_keepDistance(cinfo.keepDistance),
      m_userPlanes(cinfo.userPlanes) {
  SetPhantomPosition(m_phantom, m_position);
}

void CharacterProxy::SetPosition(const Vec3& position) {
  m_position = position;
  SetPhantomPosition(m_phantom, position);
}

bool CharacterProxy::AddListener(CharacterProxyListener* listener) {
  for (auto& slot : m_listeners) {
    if (slot == nullptr) {
      slot = listener;
      return true;
    }
  }
  return false;
}

void CharacterProxy::RemoveListener(CharacterProxyListener* listener) {
  for (auto& slot : m_listeners) {
    if (slot == listener) slot = nullptr;
  }
}

int CharacterProxy::CollectConstraints(const Vec3& position, CharacterSolverInput& input) const {
  input.numConstraints = 0;
  input.up = m_up;
  const int room = CharacterSolverInput::kMaxConstraints - (m_userPlanes > 0 ? m_userPlanes : 0);
  input.maxConstraints = room > 0 ? room : 0;
  ObjectRecord* self = FindObject(m_phantom);
  if (self == nullptr || self->world == nullptr || self->aabbPhantom) return 0;
  SetPhantomPosition(m_phantom, position);
  ConstraintCollector collector(*self, self->world->filter, input);
  collector.m_closestDistanceThreshold = m_keepDistance + kDetectionMargin;
  btVector3 min, max;
  self->object->getCollisionShape()->getAabb(self->object->getWorldTransform(), min, max);
  const btVector3 reach(collector.m_closestDistanceThreshold, collector.m_closestDistanceThreshold,
                        collector.m_closestDistanceThreshold);
  NearObjects near(*self->object, *self->world->world, collector);
  self->world->world->getBroadphase()->aabbTest(min - reach, max + reach, near);
  input.maxConstraints = CharacterSolverInput::kMaxConstraints;
  return input.numConstraints;
}

int GetShapeClosestPoints(ObjectId phantom, ShapeId shape, float tolerance, SurfaceConstraint* points, int capacity) {
  ObjectRecord* self = FindObject(phantom);
  ShapeRecord* shapeRecord = FindShape(shape);
  if (self == nullptr || self->world == nullptr || self->aabbPhantom || shapeRecord == nullptr || points == nullptr ||
      capacity <= 0) {
    return 0;
  }
  btCollisionShape* own = self->object->getCollisionShape();
  self->object->setCollisionShape(shapeRecord->shape.get());
  CharacterSolverInput input;
  input.maxConstraints = capacity < CharacterSolverInput::kMaxConstraints ? capacity : CharacterSolverInput::kMaxConstraints;
  ConstraintCollector collector(*self, self->world->filter, input);
  collector.m_closestDistanceThreshold = tolerance;
  btVector3 min, max;
  shapeRecord->shape->getAabb(self->object->getWorldTransform(), min, max);
  const btVector3 reach(tolerance, tolerance, tolerance);
  NearObjects near(*self->object, *self->world->world, collector);
  self->world->world->getBroadphase()->aabbTest(min - reach, max + reach, near);
  self->object->setCollisionShape(own);
  for (int i = 0; i < input.numConstraints; ++i) points[i] = input.constraints[i];
  return input.numConstraints;
}

CharacterSupport CharacterProxy::CheckSupport(const Vec3& direction) const {
  CharacterSupport support;
  CharacterSolverInput input;
  CollectConstraints(m_position, input);
  for (CharacterProxyListener* listener : m_listeners) {
    if (listener != nullptr) listener->ProcessConstraints(const_cast<CharacterProxy&>(*this), input);
  }
  if (const SurfaceConstraint* c = FindSupport(input, direction, m_keepDistance)) {
    support.supported = true;
    support.normal = c->plane.normal;
    support.object = c->object;
    support.shapeKey = c->shapeKey;
  }
  return support;
}

void CharacterProxy::Integrate(float deltaTime) {
  ObjectRecord* self = FindObject(m_phantom);
  if (self == nullptr || self->world == nullptr || !(deltaTime > 0.0f)) return;
  CharacterSolverInput input;
  CollectConstraints(m_position, input);
  input.deltaTime = deltaTime;
  for (CharacterProxyListener* listener : m_listeners) {
    if (listener != nullptr) listener->ProcessConstraints(*this, input);
  }
  MakeWallsVertical(input.constraints, input.numConstraints, m_up);
  const Vec3 desired = m_velocity;
  Vec3 velocity = SettleOnSupport(input, Solve(input, desired, m_keepDistance), m_up, m_keepDistance);

  // Bodies the character leans on are offered the push the solver took away.
  for (int i = 0; i < input.numConstraints; ++i) {
    const SurfaceConstraint& c = input.constraints[i];
    const ObjectRecord* other = FindObject(c.object);
    if (other == nullptr || other->phantom || other->Body() == nullptr || other->Body()->getInvMass() == 0.0f) continue;
    const float push = -Dot(desired, c.plane.normal);
    if (push <= 0.0f || c.plane.distance > m_keepDistance + kTouchingMargin) continue;
    CharacterInteraction event;
    event.body = c.object;
    event.position = c.point;
    event.normal = c.plane.normal;
    event.inverseEffectiveMass = GetInverseEffectiveMass(c.object, c.point, c.plane.normal);
    event.deltaTime = deltaTime;
    CharacterInteractionResult result;
    result.impulse = Scale(c.plane.normal, -push * deltaTime);
    result.position = c.point;
    for (CharacterProxyListener* listener : m_listeners) {
      if (listener != nullptr) listener->ObjectInteraction(*this, event, result);
    }
    if (Dot(result.impulse, result.impulse) > 0.0f) ApplyPointImpulse(c.object, result.impulse, result.position);
  }

  // Sweep along the solved motion; what the sweep meets stops it and becomes a plane.
  btTransform offset;
  const btConvexShape* sweepShape = SweepShape(*self, offset);
  Vec3 position = m_position;
  float timeLeft = deltaTime;
  for (int pass = 0; pass < kSweepIterations && timeLeft > 0.0f; ++pass) {
    const Vec3 motion = Scale(velocity, timeLeft);
    const float length = std::sqrt(Dot(motion, motion));
    if (length < 1e-6f) break;
    if (sweepShape == nullptr) {
      position = Add(position, motion);
      break;
    }
    const btTransform from = btTransform(btQuaternion::getIdentity(), ToBt(position)) * offset;
    const btTransform to = btTransform(btQuaternion::getIdentity(), ToBt(Add(position, motion))) * offset;
    SweepCallback sweep(*self, self->world->filter, from.getOrigin(), to.getOrigin());
    self->world->world->convexSweepTest(sweepShape, from, to, sweep, 0.0f);
    if (!sweep.hasHit()) {
      position = Add(position, motion);
      break;
    }
    const float travel = std::fmax(0.0f, sweep.m_closestHitFraction * length - m_keepDistance);
    position = Add(position, Scale(motion, travel / length));
    timeLeft *= 1.0f - sweep.m_closestHitFraction;
    if (input.numConstraints >= CharacterSolverInput::kMaxConstraints) break;
    SurfaceConstraint& c = input.constraints[input.numConstraints++];
    btVector3 normal = sweep.m_hitNormalWorld;
    if (normal.length2() > 0.0f) normal.normalize();
    c.plane.normal = FromBt(normal);
    c.plane.distance = m_keepDistance;
    c.velocity = Vec3{};
    c.object = RecordOf(sweep.m_hitCollisionObject)->id;
    c.point = FromBt(sweep.m_hitPointWorld);
    MakeWallsVertical(&c, 1, m_up);
    velocity = Solve(input, velocity, m_keepDistance);
  }
  m_velocity = velocity;
  SetPosition(position);
}

}  // namespace kestrel::physics
