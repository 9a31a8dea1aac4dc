// SmartObject::Instance: damage, hit-point thresholds and bullet hits.

#include <cmath>

#include "audio/ImpactSound.h"
#include "core/MathRandom.h"
#include "game/IEvent.h"
#include "objects/CProjectileBullet.h"
#include "objects/CThrownBullet.h"
#include "scene/CBullet.h"
#include "scene/CCollision.h"
#include "scene/DamageEvent.h"
#include "scene/WeaponClass.h"
#include "scriptobjects/TriggerObject.h"
#include "vehicles/SmartObjectDefinition.h"
#include "vehicles/SmartObjectImpactOrder.h"
#include "vehicles/SmartObjectInstance.h"
#include "vehicles/VehicleDamage.h"
#include "world/StaticCollisionDefinition.h"

namespace SmartObject {
namespace {

// A 100 % threshold fires on the first damage taken at full health.
constexpr float kFullThresholdTolerance = 0.00001f;
// The impact sound of a body without part records.
constexpr int kDefaultImpactSound = 41;
// A bullet pushes a body with its velocity x this x the damage it does.
constexpr float kBulletForcePerDamage = 50.0f;

// The shared countdown of mounted machine-gun hits between two impacts.
int s_machineGunCountdown = Instance::kMachineGunImpactInterval;
// Shared by all instances, so hits on different objects draw from the same order.
ImpactOrder s_impactOrder;

}  // namespace

// Lowers the hit points and raises the event of each threshold passed on the way down, highest
// first. With a maximum of 200, going from 160 to 90 fires 75 % (150) and 50 % (100), then stops
// at 25 % (50).
void Instance::TakeDamage(float amount) {
  if (m_definition == nullptr) return;
  // Damage equal to the minimum is ignored too, and the negated test also refuses NaN. An object
  // already at or below zero takes no more.
  if (!(amount > static_cast<float>(m_definition->minimumDamage)) || m_hitPoints <= 0.0f) return;
  const float maximum = static_cast<float>(m_definition->maxHitPoints);
  const bool fullHealth = m_hitPoints == maximum;
  const float before = m_hitPoints;
  m_hitPoints -= amount;
  // Kept in a local, so a handler that changes m_hitPoints during the walk does not alter which
  // thresholds fire.
  const float after = m_hitPoints;
  const std::vector<HitPointThresholdEvent*>& thresholds = m_definition->thresholds;
  for (auto it = thresholds.rbegin(); it != thresholds.rend(); ++it) {
    const float share = static_cast<float>((*it)->percentage) / 100.0f;
    const float level = share * maximum;
    // The list ascends and is walked backwards, so every remaining level is lower still.
    if (level < after) break;
    const float fromFull = 1.0f - share;
    // At full health the 100 % level equals the old hit points and fails the strict comparison, so
    // the second half catches it. 99 % gives 0.01 squared, or 0.0001, which is above the
    // tolerance.
    if ((after <= level && level < before) || (fullHealth && fromFull * fromFull < kFullThresholdTolerance)) {
      SimpleEvent crossed((*it)->eventId);
      HandleEventOrMessage(crossed);
    }
  }
}

void Instance::HandleDamage(const DamageEvent& event) {
  const TriggerObject* spawner = m_trigger;
  const bool delayLethal = spawner != nullptr && spawner->GetProperty().GetBool(kDelayLethalExplosionField);
  // An explosion that would kill an object with the delay field set takes no hit points now; it
  // starts the death timer instead.
  if (event.IsExplosion() && event.GetAmount() >= m_hitPoints && delayLethal) {
    // Further lethal explosions while the timer runs neither restart it nor do damage.
    if (!m_deathPending) {
      const float delay = static_cast<float>(spawner->GetProperty().GetInt(kLethalExplosionDelayField));
      m_deathPending = true;
      m_deathTimer.Reset(delay, kDeathTimerEvent, this);
    }
    return;
  }
  TakeDamage(event.GetAmount());
}

void Instance::HandleBulletCollision(CBullet& bullet, const CCollision& collision) {
  // An object's own shots pass through it, with no impact, push or damage.
  if (bullet.GetFiredBy() == this) {
    bullet.Penetrate(collision);
    return;
  }
  if (bullet.GetWeaponClass() != WeaponClass::kMountedMachineGun) {
    DoImpact(bullet, collision);
  } else if (s_machineGunCountdown != 0) {
    // Only the impact is skipped; damage below still counts for each hit. After an impact,
    // kMachineGunImpactInterval hits pass silently and the next one shows, counted across all
    // instances.
    --s_machineGunCountdown;
  } else {
    DoImpact(bullet, collision);
    s_machineGunCountdown = kMachineGunImpactInterval;
  }
  DamageEvent damage;
  // The amount starts at zero and is filled in below, once the kind of bullet is known.
  damage.InitializeAsBulletDamage(bullet.GetFiredBy(), this, 0.0f, bullet, collision);
  const State* state = m_state;
  const bool penetrable = state != nullptr && (state->properties.flags & Properties::kPenetrable) != 0;
  if (CProjectileBullet* projectile = bullet.AsProjectile()) {
    const float amount = VehicleDamage::AttenuatedDamage(bullet.GetDamage(), projectile->CalculateAttenuation(this));
    // Only a freely moving body is pushed. Without a contact point the push acts at the object's
    // position.
    if (m_collisionInstance.HasBody() && !m_collisionInstance.IsKeyframedOrFixed()) {
      const CVector3 force = bullet.GetVelocity() * (kBulletForcePerDamage * amount);
      const SClsnContact* contact = collision.GetContact(0);
      m_collisionInstance.ApplyPointImpulse(force, contact != nullptr ? contact->point : GetPosition());
    }
    if (penetrable) bullet.Penetrate(collision);
    const SceneNode* firer = bullet.GetFiredBy();
    const int team = state != nullptr ? state->properties.team : 0;
    // Team 0 sides with nobody. A hit from the same team does no damage, though its impact, push
    // and penetration have already happened.
    if (firer != nullptr && team != 0 && firer->GetTeam() == team) return;
    damage.SetAmount(amount);
    HandleEventOrMessage(damage);
    return;
  }
  if (CThrownBullet* thrown = bullet.AsThrown()) {
    float speed = bullet.GetVelocity().Length();
    // A NaN or denormal speed becomes infinite and so passes the speed test below.
    if (std::isnan(speed) || (speed != 0.0f && std::fabs(speed) < 1.17549435e-38f)) speed = INFINITY;
    if (penetrable) {
      // A thrown object that goes through does no damage, whatever its speed.
      bullet.Penetrate(collision);
    } else if (speed >= kThrownDamageSpeed) {
      damage.SetAmount(thrown->GetImpactDamage());
      HandleEventOrMessage(damage);
    }
  }
}

void Instance::DoImpact(CBullet& bullet, const CCollision& collision) {
  if (!m_collisionInstance.HasBody()) return;
  const SClsnContact* contact = collision.GetContact(0);
  // The first contact's surface key serves as the part index; without a contact, part 0 is used.
  const int partIndex = contact != nullptr ? static_cast<int>(contact->surfaceKey) : 0;
  const CollisionPartRecord* part = m_collisionInstance.GetPart(partIndex);
  if (part != nullptr && bullet.AsProjectile() != nullptr) {
    // The order is kept even though no impact sequence plays here: the next hit
    // draws the next entry.
    s_impactOrder.Next(part->numImpactSequences, &MathFunRandomUI32Raw);
  }
  PlayBackgroundImpactSound(&bullet, part != nullptr ? static_cast<int>(part->surfaceSoundClass) : kDefaultImpactSound);
}

}  // namespace SmartObject
