/*
 * Sweeps a phantom's convex shape in a straight line through its world and reports the nearest
 * object its filter lets it meet.
 */
#include "platform/physics/PhysicsPrivate.h"

namespace kestrel::physics {

using namespace detail;

bool LinearCast(ObjectId phantom, const Vec3& to, LinearCastHit& hit) {
  hit = LinearCastHit{};
  const ObjectRecord* self = FindObject(phantom);
  if (self == nullptr || !self->phantom || self->aabbPhantom || self->world == nullptr) return false;
  btTransform offset;
  const btConvexShape* shape = SweepShape(*self, offset);
  if (shape == nullptr) return false;
  const btTransform& placed = self->object->getWorldTransform();
  const btTransform from = placed * offset;
  // `to` is the position where the phantom ends up, not a displacement, and its rotation is kept
  // throughout; the shape's offset applies at both ends.
  const btTransform end = btTransform(placed.getRotation(), ToBt(to)) * offset;
  SweepCallback sweep(*self, self->world->filter, from.getOrigin(), end.getOrigin());
  self->world->world->convexSweepTest(shape, from, end, sweep, 0.0f);
  if (!sweep.hasHit()) return false;
  hit.fraction = sweep.m_closestHitFraction;
  hit.object = RecordOf(sweep.m_hitCollisionObject)->id;
  hit.normal = FromBt(sweep.m_hitNormalWorld);
  return true;
}

}  // namespace kestrel::physics
