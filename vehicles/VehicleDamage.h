#pragma once
// How a vehicle counts the damage of a hit. A hit may first be weighed by the side it
// comes from (directional damage: the front, side or rear multiplier of the vehicle's
// record), then it counts against the vehicle's behaviour: a hit below the minimum
// does nothing, nor does any hit once the accumulated damage is past the maximum; a
// tracked vehicle caps a single hit (0: no cap), counts hits while destroyed and dies
// when the damage reaches the maximum, a wheeled one dies only past it. Plain
// functions, no state of their own.

#include "core/CVector3.h"

struct SVehicleDamageRules {
  float minDamage = 0.0f;
  float maxDamage = 0.0f;
  float smokeDamage = 0.0f;
  float maxHitDamage = 0.0f;  // 0: no cap
  bool tracked = false;
};

// The directional damage of a vehicle's record.
struct SVehicleDamageSides {
  float frontThreshold = 0.0f;  // 0 switches directional damage off
  float frontMultiplier = 0.0f;
  float sideMultiplier = 0.0f;
  float rearMultiplier = 0.0f;
};

// What one hit did.
struct SVehicleHitResult {
  bool counted = false;  // the hit counted (the damage latch is set)
  bool died = false;     // the vehicle died of it
  bool smokes = false;   // the accumulated damage reached the smoke level
};

namespace VehicleDamage {

// The amount weighed by the side of the vehicle (at `position`, facing `forward`) the
// hit comes from: a direction to `from` within the threshold of straight ahead is the
// front, within it of straight behind the rear, the rest the side. Unchanged without
// directional damage or when `from` lies within 0.01 of the vehicle.
float FilterDamage(const SVehicleDamageSides& sides, const CVector3& position, const CVector3& forward, float amount,
                   const CVector3& from);

// A projectile's damage less what the target's armour takes off (the bullet's
// attenuation through it): 0 when the attenuation is not smaller. Smart objects and
// vehicles alike.
inline float AttenuatedDamage(float damage, float attenuation) {
  return attenuation >= damage ? 0.0f : damage - attenuation;
}

// Counts the (filtered) hit into `accumulated` by the rules.
SVehicleHitResult CountHit(const SVehicleDamageRules& rules, bool destroyed, float amount, float& accumulated);

}  // namespace VehicleDamage
