#include "world/HavokBase.h"

#include "core/BigEndian.h"

namespace Physics {

WorldId g_phkWorld = 0;

SceneNode* GetOwner(ObjectId object) {
  return reinterpret_cast<SceneNode*>(kestrel::physics::GetProperty(object, kPropertyOwner));
}

bool GetTriangleMaterial(ObjectId object, uint32_t shapeKey, unsigned& material) {
  if (!kestrel::physics::HasProperty(object, kPropertyMaterialTable)) return false;
  const auto* table = reinterpret_cast<const uint8_t*>(kestrel::physics::GetProperty(object, kPropertyMaterialTable));
  material = table != nullptr ? kestrel::LoadBE16(table + 8u * shapeKey + 6u) : 0;
  return table != nullptr;
}

kestrel::physics::WorldRayCastInput MakeRayInput(const CVector3& from, const CVector3& to, uint32_t collisionId) {
  kestrel::physics::WorldRayCastInput input;
  input.from = ToKit(from);
  input.to = ToKit(to);
  input.enableShapeCollectionFilter = true;
  input.filterInfo = collisionId;
  return input;
}

bool CastRay(const CVector3& from, const CVector3& to, float& fraction, uint32_t collisionId) {
  kestrel::physics::ClosestRayHitCollector collector;
  kestrel::physics::CastRay(g_phkWorld, MakeRayInput(from, to, collisionId), collector);
  if (!collector.HasHit()) return false;
  fraction = collector.hit.hitFraction;
  return true;
}

bool CheckVisionLineToEnvironment(const CVector3& from, const CVector3& to, const SceneNode* ignore1, float* fraction,
                                  const SceneNode* ignore2, uint32_t collisionId) {
  SceneNodeExcludingHitCollector collector(ignore1, ignore2);
  kestrel::physics::CastRay(g_phkWorld, MakeRayInput(from, to, collisionId), collector);
  if (fraction != nullptr) *fraction = collector.HasHit() ? collector.hit.hitFraction : 1.0f;
  return collector.HasHit();
}

bool SnapPositionToEnvironment(CVector3& position, float distance, uint32_t collisionId) {
  const CVector3 below(position.x, position.y, position.z - distance);
  const CVector3 above(position.x, position.y, position.z + distance);
  float down = 1.0f, up = 1.0f;
  const bool hitDown = CastRay(position, below, down, collisionId);
  const bool hitUp = CastRay(position, above, up, collisionId);
  if (!hitDown && !hitUp) return false;
  const bool useDown = hitDown && (!hitUp || down < up);
  const CVector3& end = useDown ? below : above;
  const float f = useDown ? down : up;
  position = position + (end - position) * f;
  return true;
}

void SceneNodeExcludingHitCollector::AddRayHit(const kestrel::physics::RayHit& hit) {
  if (kestrel::physics::HasProperty(hit.rootCollidable, kPropertyOwner)) {
    const SceneNode* owner = GetOwner(hit.rootCollidable);
    if (owner != nullptr && (owner == m_first || owner == m_second)) return;
  }
  ClosestRayHitCollector::AddRayHit(hit);
}

void myHitCollector::AddRayHit(const kestrel::physics::RayHit& hit) {
  if (hit.hitFraction > 0.05f && hit.hitFraction < m_fraction) m_fraction = hit.hitFraction;
}

}  // namespace Physics

void FixHavokAlloc() {}
void InitHavokBase() {}
void ShutdownHavokBase() {}

namespace {

float s_broadPhaseExtent = 0.0f;

}  // namespace

float Physics::GetBroadPhaseExtent() { return Physics::g_phkWorld != 0 ? s_broadPhaseExtent : 0.0f; }

bool CreateHavokWorld(const HavokWorldSettings& settings) {
  ReleaseHavokWorld();
  Physics::g_phkWorld = kestrel::physics::CreateWorld(settings);
  if (Physics::g_phkWorld == 0) return false;
  s_broadPhaseExtent = Physics::FromKit(settings.broadPhaseWorldMin).Length() +
                       Physics::FromKit(settings.broadPhaseWorldMax).Length();
  kestrel::physics::SetCollisionFilter(Physics::g_phkWorld, CollisionGroupFilter::CreateCollisionFilter());
  return true;
}

void ReleaseHavokWorld() {
  if (Physics::g_phkWorld == 0) return;
  kestrel::physics::DestroyWorld(Physics::g_phkWorld);
  Physics::g_phkWorld = 0;
}
