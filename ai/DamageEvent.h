#pragma once
// The event of one hit: who dealt how much damage to whom, of what kind, where and
// from which direction. It is built on the stack by whatever was hit and handed to the
// victim's event receiver; it observes its attacker and victim while it exists, so a
// node destroyed meanwhile reads as null. Main thread only.

#include <cstdint>

#include "core/CVector3.h"
#include "game/IEvent.h"
#include "render/ISubject.h"
#include "render/SceneNode.h"

class CBullet;
class CCollision;

class DamageEvent : public IEvent {
 public:
  static constexpr uint32_t kUID = 0xD0D20092;
  enum EDamageType : int32_t { kNone = 0, kBullet = 2, kExplosion = 3 };

  DamageEvent() = default;
  DamageEvent(const DamageEvent& other);
  DamageEvent& operator=(const DamageEvent& other);

  uint32_t GetUID() const override { return kUID; }

  // Bullet damage: the shooter, the victim, the amount, the bullet's flight direction
  // and the first contact of the collision (position and normal).
  void InitializeAsBulletDamage(SceneNode* shooter, SceneNode* victim, float amount, const CBullet& bullet,
                                const CCollision& collision);

  SceneNode* GetAttacker() const { return m_attacker.Get(); }
  SceneNode* GetVictim() const { return m_victim.Get(); }
  EDamageType GetDamageType() const { return m_type; }
  float GetAmount() const { return m_amount; }
  int32_t GetHitCount() const { return m_hitCount; }
  const CVector3& GetHitPosition() const { return m_hitPosition; }
  const CVector3& GetHitNormal() const { return m_hitNormal; }
  const CVector3& GetBulletDirection() const { return m_bulletDirection; }

 private:
  WeakPtr<SceneNode, 8> m_attacker;
  WeakPtr<SceneNode, 8> m_victim;
  EDamageType m_type = kNone;
  float m_amount = 0.0f;
  int32_t m_hitCount = 0;
  CVector3 m_hitPosition{0.0f, 0.0f, 0.0f};
  CVector3 m_hitNormal{0.0f, 0.0f, 0.0f};
  CVector3 m_bulletDirection{0.0f, 0.0f, 0.0f};
};
