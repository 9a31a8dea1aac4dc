#include "audio/ImpactSound.h"

#include "audio/GameSoundEvents.h"
#include "audio/SoundMan.h"
#include "scene/CBullet.h"
#include "scene/CScene.h"
#include "scene/IAvatarContext.h"

namespace {

constexpr float kImpactSoundSlowestSpeedSquared = 0.01f;
constexpr int kMostBackgroundImpactSounds = 3;
constexpr int kImpactProjectileGrenade = 2;
// A pooled bullet seen again after this many sound updates is a new bullet.
constexpr int kBulletImpactMemoryUpdates = 120;

// The bullets that struck the level lately and how many impacts each has played.
struct BulletImpactCount {
  const CBullet* bullet = nullptr;
  int count = 0;
  int lastUpdate = 0;
};
BulletImpactCount s_bulletImpacts[16];

// Counts one more impact of the bullet: the count so far.
int CountBulletImpact(const CBullet* bullet) {
  const int now = Vantor::SoundMan::Instance()->GetUpdateCount();
  BulletImpactCount* oldest = &s_bulletImpacts[0];
  for (BulletImpactCount& slot : s_bulletImpacts) {
    if (slot.bullet == bullet && now - slot.lastUpdate <= kBulletImpactMemoryUpdates) {
      slot.lastUpdate = now;
      return ++slot.count;
    }
    if (slot.lastUpdate < oldest->lastUpdate) oldest = &slot;
  }
  *oldest = {bullet, 1, now};
  return 1;
}

}  // namespace

void ClearBackgroundImpactSounds() {
  for (BulletImpactCount& slot : s_bulletImpacts) slot = {};
}

void PlayBackgroundImpactSound(CBullet* bullet, int surface) {
  if (bullet == nullptr || bullet->GetVelocity().LengthSquared() < kImpactSoundSlowestSpeedSquared) return;
  if (CountBulletImpact(bullet) > kMostBackgroundImpactSounds) return;
  const int projectile = bullet->AsThrown() != nullptr ? kImpactProjectileGrenade : kImpactProjectileBullet;
  const bool player = SceneNodeCast<IAvatarContext>(bullet->GetFiredBy()) != nullptr;
  PlayImpactSound(surface, projectile, bullet->GetPosition(), player, false);
}
