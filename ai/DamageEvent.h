#pragma once
// The event of one hit: who did it to whom, how much, with what, where and from
// which side. Built by weapons, bullets and explosions and handed to the victim's
// damage handler or event receiver. Main thread.

#include <cstdint>

#include "core/CVector3.h"
#include "game/IEvent.h"

class SceneNode;

class DamageEvent : public IEvent {
 public:
  static constexpr uint32_t kEventId = 0xD0D20092u;

  enum Type : int32_t { kNone = 0, kBullet = 1, kExplosion = 2, kGeneric = 3 };

  DamageEvent() = default;
  uint32_t GetUID() const override { return kEventId; }

  // Explosion damage from the source (may be null) to the victim at the blast's
  // position.
  void InitializeAsExplosionDamage(SceneNode* attacker, SceneNode* victim, float amount, const CVector3& position);
  // Damage without a weapon or a position.
  void InitializeAsGenericDamage(SceneNode* attacker, SceneNode* victim, float amount);
  // The side the hit came from, from the victim's front and right axes dotted with
  // the direction of the hit: front, back, left or right, whichever dominates.
  void SetHitDirectionFromDotProducts(float frontDot, float rightDot);

  Type type = kNone;
  SceneNode* attacker = nullptr;
  SceneNode* victim = nullptr;
  float amount = 0.0f;
  int32_t damageKind = -1;
  uint32_t weapon = 0;  // the weapon class of the bullet that hit, 0 for none
  int32_t hitCount = 1;
  int32_t hitLocation = 0;
  // 0 front, 1 back, 2 left, 3 right.
  int32_t hitDirection = 0;
  CVector3 hitPosition{0.0f, 0.0f, 0.0f};
  CVector3 hitNormal{0.0f, 0.0f, 0.0f};
};
