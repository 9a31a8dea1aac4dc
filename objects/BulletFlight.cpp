// The flight of bullets: projectile and thrown bullets cast their flight segment
// through the level's physics world and hand what they strike a collision record.
// dt in frames of 1/59.94 s. Main thread only.

#include "objects/BulletFlight.h"

#include "ai/DamageEvent.h"
#include "game/CGameSettings.h"
#include "objects/CAvatarBody.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "world/HavokBase.h"

namespace {

kestrel::physics::RayHit CastClosest(const CVector3& from, const CVector3& to, bool filterOn, uint32_t collisionId) {
  kestrel::physics::WorldRayCastInput input = Physics::MakeRayInput(from, to, collisionId);
  input.enableShapeCollectionFilter = filterOn;
  kestrel::physics::ClosestRayHitCollector collector;
  kestrel::physics::CastRay(Physics::g_phkWorld, input, collector);
  return collector.hit;
}

// Hands a ray hit to the struck node; false when it is the bullet's own shooter.
bool ResolveCollision(CBullet& bullet, const kestrel::physics::RayHit& hit, const CVector3& point, float dt) {
  SceneNode* owner = Physics::GetOwner(hit.rootCollidable);
  if (owner == nullptr) return true;
  CCollision record;
  record.m_first = owner;
  record.m_second = &bullet;
  record.m_time = dt;
  record.m_fraction = hit.hitFraction;
  record.m_isRay = true;
  const uintptr_t userData = kestrel::physics::GetShapeUserData(hit.shape);
  record.m_surfaceData = userData != 0 ? *reinterpret_cast<const uint32_t*>(userData) : 0;
  record.RaiseState(2);
  SClsnContact contact;
  contact.normal = Physics::FromKit(hit.normal);
  contact.point = point;
  contact.depth = 0.0f;
  if (kestrel::physics::HasProperty(hit.rootCollidable, Physics::kPropertyMaterialTable)) {
    contact.surfaceKey = kestrel::physics::GetProperty(hit.rootCollidable, Physics::kPropertyMaterialTable) +
                         8u * static_cast<uintptr_t>(hit.shapeKey);
  } else {
    contact.surfaceKey = hit.shapeKey;
  }
  record.AddContact(contact);
  if (bullet.GetFiredBy() == owner) return false;
  bullet.OnCollision(record);
  return true;
}

// Whether a thrown bullet's segment that struck a node really touches it: an avatar
// body's bounds are wider than the body, so only its hit shapes count; every other
// node is touched.
bool TouchesAvatarHitShapes(CThrownBullet& bullet, const kestrel::physics::RayHit& hit, const CVector3& from,
                            const CVector3& end) {
  SceneNode* owner = Physics::GetOwner(hit.rootCollidable);
  CAvatarBody* body = owner != nullptr ? owner->AsAvatarBody() : nullptr;
  if (body == nullptr) return true;
  DamageEvent event;
  event.InitializeAsExplosionDamage(bullet.GetFiredBy(), owner, bullet.GetDamage(), CVector3(0.0f, 0.0f, 0.0f));
  CVector3 hitPoint, hitNormal;
  return body->CheckAvatarHitLocation(from, end, &event, hitPoint, hitNormal);
}

}  // namespace

void BulletFlight::UpdateProjectileBullet(CProjectileBullet& bullet, float dt) {
  if (!bullet.m_impactPredicted && bullet.GetCollisionId() != CLSN_ID_NONE) {
    const CVector3 position = bullet.GetPosition();
    const CVector3& velocity = bullet.GetVelocity();
    const CVector3 far = position + velocity * bullet.m_life;
    CVector3 pullBack = velocity;
    pullBack.SetLength(bullet.m_pullBackDistance);
    const CVector3 start = position - pullBack;
    if (!bullet.m_pulledBack) {
      bullet.ResetPosition(position - pullBack * 1.05f);
      bullet.SetPosition(start);
    }
    const kestrel::physics::RayHit hit = CastClosest(start, far, false, bullet.GetCollisionId());
    if (hit.rootCollidable != 0) {
      bullet.m_predictedImpact = start + (far - start) * hit.hitFraction;
    } else {
      // Nothing on the predicted path: the bullet stops colliding for its life.
      bullet.SetCollisionId(CLSN_ID_NONE);
      bullet.m_predictedImpact = far;
    }
    bullet.m_impactPredicted = true;
  }
  const CVector3 from = bullet.GetPosition();
  const CVector3 end = from + bullet.GetVelocity() * (dt / 3.0f);
  bullet.SetPosition(end);
  if (bullet.GetCollisionId() == CLSN_ID_NONE) return;
  if (from.DistanceSquared(bullet.m_predictedImpact) > from.DistanceSquared(end)) return;
  CVector3 castFrom = from;
  for (int cast = 0; cast < 4; ++cast) {
    const kestrel::physics::RayHit hit = CastClosest(castFrom, end, true, bullet.GetCollisionId());
    if (hit.rootCollidable == 0 || bullet.m_inCollision || bullet.m_stopped) break;
    const CVector3 point = castFrom + (end - castFrom) * hit.hitFraction;
    bullet.m_lastHitPoint = point;
    ResolveCollision(bullet, hit, point, dt);
    if (bullet.m_inCollision || bullet.m_stopped) break;
    castFrom = castFrom + (end - castFrom) * (hit.hitFraction * 1.001f);
    bullet.ResetPosition(castFrom);
    bullet.SetPosition(end);
  }
  if (!bullet.m_inCollision && !bullet.m_stopped) {
    bullet.m_impactPredicted = false;
    bullet.m_pulledBack = true;
    bullet.SetPosition(end);
  }
}

void BulletFlight::UpdateThrownBullet(CThrownBullet& bullet, float dt) {
  const CVector3 from = bullet.GetPosition();
  const CVector3 end = from + bullet.GetVelocity() * dt;
  bullet.SetPosition(end);
  if (bullet.GetCollisionId() == CLSN_ID_NONE) return;
  kestrel::physics::AllRayHitCollector collector;
  kestrel::physics::CastRay(Physics::g_phkWorld, Physics::MakeRayInput(from, end, bullet.GetCollisionId()), collector);
  collector.SortHits();
  for (int i = 0; i < collector.numHits; ++i) {
    const kestrel::physics::RayHit& hit = collector.hits[i];
    if (g_GameSettings.IsMultiplayer() && !TouchesAvatarHitShapes(bullet, hit, from, end)) continue;
    const CVector3 point = from + (end - from) * hit.hitFraction;
    bullet.SetPosition(from + (end - from) * (hit.hitFraction - 0.01f));
    if (!ResolveCollision(bullet, hit, point, dt)) bullet.SetPosition(end);
    break;
  }
}

void CProjectileBullet::UpdateFlight(float dt) {
  if (!m_inCollision && !m_stopped) BulletFlight::UpdateProjectileBullet(*this, dt);
}

void CThrownBullet::UpdateFlight(float dt) { BulletFlight::UpdateThrownBullet(*this, dt); }
