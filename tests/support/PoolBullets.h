#pragma once
// The live bullets of the bullet pools as tests follow them: thrown ones (grenades,
// shells) and straight-flying projectiles, each as its own type.

#include <vector>

#include "objects/CBulletFactory.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "tests/support/PoolObjects.h"

namespace testsupport {

// The first live thrown bullet, in pool order; null when none flies.
inline CThrownBullet* FirstThrownBullet() {
  IGameObject* object = FirstLiveObject(CBulletFactory::GetThrownPool());
  return object != nullptr ? static_cast<CBullet*>(object)->AsThrown() : nullptr;
}

// The live thrown bullets the shooter fired, in pool order.
inline std::vector<CThrownBullet*> ThrownBulletsFiredBy(const SceneNode* shooter) {
  std::vector<CThrownBullet*> thrown;
  for (IGameObject* object : LiveObjects(CBulletFactory::GetThrownPool())) {
    CThrownBullet* bullet = static_cast<CBullet*>(object)->AsThrown();
    if (bullet != nullptr && bullet->GetFiredBy() == shooter) thrown.push_back(bullet);
  }
  return thrown;
}

// The live projectile bullets, in pool order.
inline std::vector<CProjectileBullet*> LiveProjectiles() {
  std::vector<CProjectileBullet*> projectiles;
  for (IGameObject* object : LiveObjects(CBulletFactory::GetProjectilePool())) {
    projectiles.push_back(static_cast<CBullet*>(object)->AsProjectile());
  }
  return projectiles;
}

}  // namespace testsupport
