/*
 * Fills a damage event for a bullet, an explosion or a generic cause, and copies events. Each
 * initializer writes only the fields its cause supplies, and the others keep their earlier values.
 * The side the hit came from is set separately, from two dot products.
 */
#include "ai/DamageEvent.h"

#include <cmath>

#include "objects/CBullet.h"
#include "render/CCollision.h"

// The assignment does the copying, so a field added to the class needs adding only there.
DamageEvent::DamageEvent(const DamageEvent& other) : IEvent(other) { *this = other; }

DamageEvent& DamageEvent::operator=(const DamageEvent& other) {
  if (this == &other) return *this;
  IEvent::operator=(other);
  m_attacker.Set(other.m_attacker.Get());
  m_victim.Set(other.m_victim.Get());
  m_type = other.m_type;
  m_amount = other.m_amount;
  m_damageKind = other.m_damageKind;
  m_weapon = other.m_weapon;
  m_hitCount = other.m_hitCount;
  m_hitLocation = other.m_hitLocation;
  m_hitDirection = other.m_hitDirection;
  m_hitPosition = other.m_hitPosition;
  m_hitNormal = other.m_hitNormal;
  m_bulletDirection = other.m_bulletDirection;
  return *this;
}

void DamageEvent::InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount,
                                           const CBullet& bullet, const CCollision& collision) {
  m_attacker.Set(shooter);
  m_victim.Set(victim);
  m_type = kBullet;
  m_amount = amount;
  m_weapon = bullet.GetWeaponClass();
  m_hitCount = 1;
  // Without a contact the position and normal stay as they were.
  if (const SClsnContact* contact = collision.GetContact(0)) {
    m_hitPosition = contact->point;
    m_hitNormal = contact->normal;
  }
  const CVector3& velocity = bullet.GetVelocity();
  const float length = std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
  // A bullet at rest gets the zero vector instead of a division by zero; velocity (3, 0, 4) has
  // length 5 and gives (0.6, 0, 0.8).
  m_bulletDirection = length > 0.0f ? CVector3(velocity.x / length, velocity.y / length, velocity.z / length)
                                    : CVector3(0.0f, 0.0f, 0.0f);
}

void DamageEvent::InitializeAsExplosionDamage(SceneNode* attacker, SceneNode* victim, float amount,
                                              const CVector3& position) {
  m_attacker.Set(attacker);
  m_victim.Set(victim);
  m_type = kExplosion;
  m_amount = amount;
  m_hitCount = 1;
  m_hitPosition = position;
}

void DamageEvent::InitializeAsGenericDamage(SceneNode* attacker, SceneNode* victim, float amount) {
  m_attacker.Set(attacker);
  m_victim.Set(victim);
  m_type = kGeneric;
  m_amount = amount;
  m_hitCount = 1;
}

void DamageEvent::SetHitDirectionFromDotProducts(float frontDot, float rightDot) {
  // The direction points from the source to the victim: a hit travelling along the
  // victim's front came from behind it.
  if (std::fabs(frontDot) >= std::fabs(rightDot)) {
    // Dots of 0.8 and -0.6 compare as 0.8 against 0.6, so the front axis decides and gives kBack;
    // ties land here too, and two zeros give kFront.
    m_hitDirection = frontDot > 0.0f ? kBack : kFront;
  } else {
    m_hitDirection = rightDot > 0.0f ? kLeft : kRight;
  }
}
