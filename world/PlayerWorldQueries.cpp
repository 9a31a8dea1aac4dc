/*
 * Gives the player's code its sphere phantom, the world's gravity and two kinds of ray, converting
 * between game and kit vectors on the way. The rays differ in their collector: one skips hits near
 * the start, the other takes the closest.
 */
#include "world/PlayerWorldQueries.h"

#include "world/HavokKit.h"

namespace Physics {

namespace kit = kestrel::physics;

ObjectId AddSpherePhantom(const CVector3& position, float radius, uint32_t filterInfo, SceneNode* owner) {
  if (g_phkWorld == 0) return 0;
  const kit::ShapeId sphere = kit::CreateSphereShape(radius);
  if (sphere == 0) return 0;
  const ObjectId phantom = kit::CreateSimpleShapePhantom(sphere, ToKit(position), filterInfo);
  // The creator's reference is dropped before the phantom is checked, so the shape is released on
  // failure too.
  kit::RemoveShapeReference(sphere);
  if (phantom == 0) return 0;
  kit::AddProperty(phantom, kPropertyOwner, reinterpret_cast<uintptr_t>(owner));
  kit::AddPhantom(g_phkWorld, phantom);
  return phantom;
}

void SetPhantomPosition(ObjectId phantom, const CVector3& position) { kit::SetPhantomPosition(phantom, ToKit(position)); }

bool GetWorldGravity(CVector3& gravity) {
  if (g_phkWorld == 0) return false;
  gravity = FromKit(kit::GetGravity(g_phkWorld));
  return true;
}

float AimRayFraction(const CVector3& from, const CVector3& to) {
  myHitCollector collector;
  kit::WorldRayCastInput input;
  input.from = ToKit(from);
  input.to = ToKit(to);
  // A cast that meets nothing leaves m_fraction at its initial 1, which is then the answer.
  kit::CastRay(g_phkWorld, input, collector);
  return collector.m_fraction;
}

bool ClosestRayFraction(const CVector3& from, const CVector3& to, float& fraction) {
  kit::ClosestRayHitCollector collector;
  kit::WorldRayCastInput input;
  input.from = ToKit(from);
  input.to = ToKit(to);
  kit::CastRay(g_phkWorld, input, collector);
  if (!collector.HasHit()) return false;
  // Written on a hit only; otherwise the caller's value stands.
  fraction = collector.hit.hitFraction;
  return true;
}

}  // namespace Physics
