// The flight of bullets: projectile and thrown bullets cast their flight segment
// through the level's physics world and hand what they strike a collision record.
// dt in frames of 1/59.94 s. Main thread only.

#include "objects/BulletFlight.h"

#include "game/CGameSettings.h"
#include "objects/CAvatarBody.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "scene/CCollision.h"
#include "scene/CollisionGroups.h"
#include "scene/DamageEvent.h"
#include "world/HavokBase.h"

namespace {

// Hands a ray hit to the struck node; false when it is the bullet's own shooter.
bool ResolveCollision(CBullet& bullet, const Physics::NodeRayHit& hit, const CVector3& point, float dt) {
  SceneNode* owner = hit.owner;
  if (owner == nullptr) return true;
  CCollision record;
  record.m_first = owner;
  record.m_second = &bullet;
  record.m_time = dt;
  record.m_fraction = hit.fraction;
  record.m_isRay = true;
  record.m_surfaceData = hit.surfaceData;
  record.RaiseState(2);
  SClsnContact contact;
  contact.normal = hit.normal;
  contact.point = point;
  contact.depth = 0.0f;
  contact.surfaceKey = hit.surfaceKey;
  record.AddContact(contact);
  if (bullet.GetFiredBy() == owner) return false;
  bullet.OnCollision(record);
  return true;
}

// Whether a thrown bullet's segment that struck a node really touches it: an avatar
// body's bounds are wider than the body, so only its hit shapes count; every other
// node is touched.
bool TouchesAvatarHitShapes(CThrownBullet& bullet, const Physics::NodeRayHit& hit, const CVector3& from,
                            const CVector3& end) {
  SceneNode* owner = hit.owner;
  CAvatarBody* body = owner != nullptr ? SceneNodeCast<CAvatarBody>(owner) : nullptr;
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
    const Physics::NodeRayHit hit = Physics::CastNodeRay(start, far, bullet.GetCollisionId(), false);
    if (hit.hit) {
      bullet.m_predictedImpact = start + (far - start) * hit.fraction;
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
    const Physics::NodeRayHit hit = Physics::CastNodeRay(castFrom, end, bullet.GetCollisionId());
    if (!hit.hit || bullet.m_inCollision || bullet.m_stopped) break;
    const CVector3 point = castFrom + (end - castFrom) * hit.fraction;
    bullet.m_lastHitPoint = point;
    ResolveCollision(bullet, hit, point, dt);
    if (bullet.m_inCollision || bullet.m_stopped) break;
    castFrom = castFrom + (end - castFrom) * (hit.fraction * 1.001f);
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
  Physics::NodeRayHit hits[Physics::kMaxNodeRayHits];
  const int count = Physics::CastNodeRayAll(from, end, bullet.GetCollisionId(), hits);
  for (int i = 0; i < count; ++i) {
    const Physics::NodeRayHit& hit = hits[i];
    if (g_GameSettings.IsMultiplayer() && !TouchesAvatarHitShapes(bullet, hit, from, end)) continue;
    const CVector3 point = from + (end - from) * hit.fraction;
    bullet.SetPosition(from + (end - from) * (hit.fraction - 0.01f));
    if (!ResolveCollision(bullet, hit, point, dt)) bullet.SetPosition(end);
    break;
  }
}

void CProjectileBullet::UpdateFlight(float dt) {
  if (!m_inCollision && !m_stopped) BulletFlight::UpdateProjectileBullet(*this, dt);
}

void CThrownBullet::UpdateFlight(float dt) { BulletFlight::UpdateThrownBullet(*this, dt); }
