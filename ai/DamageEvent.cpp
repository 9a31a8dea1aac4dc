#include "ai/DamageEvent.h"

#include <cmath>

void DamageEvent::InitializeAsExplosionDamage(SceneNode* source, SceneNode* target, float value,
                                              const CVector3& position) {
  type = kExplosion;
  attacker = source;
  victim = target;
  amount = value;
  hitPosition = position;
}

void DamageEvent::InitializeAsGenericDamage(SceneNode* source, SceneNode* target, float value) {
  type = kGeneric;
  attacker = source;
  victim = target;
  amount = value;
}

void DamageEvent::SetHitDirectionFromDotProducts(float frontDot, float rightDot) {
  // The direction points from the source to the victim: a hit travelling along the
  // victim's front came from behind it.
  if (std::fabs(frontDot) >= std::fabs(rightDot)) {
    hitDirection = frontDot > 0.0f ? 1 : 0;
  } else {
    hitDirection = rightDot > 0.0f ? 2 : 3;
  }
}
