/*
 * Weighs a hit by the side it comes from, then counts it into the caller's running total; neither
 * function keeps anything between calls.
 */
#include "vehicles/VehicleDamage.h"

namespace VehicleDamage {

namespace {

// A hit from closer than this comes from no side.
constexpr float kNoSideDistance = 0.01f;

}  // namespace

float FilterDamage(const SVehicleDamageSides& sides, const CVector3& position, const CVector3& forward, float amount,
                   const CVector3& from) {
  if (sides.frontThreshold == 0.0f) return amount;
  CVector3 toHit = from - position;
  const float distance = toHit.Length();
  if (!(distance > kNoSideDistance)) return amount;
  const float forwardLength = forward.Length();
  if (!(forwardLength > 0.0f)) return amount;
  const float dot = (forward * (1.0f / forwardLength)).Dot(toHit * (1.0f / distance));
  // With a threshold of 0.7, a dot of 0.8 is the front, 0.7 and -0.7 are still the side, and -0.8
  // is the rear.
  if (dot > sides.frontThreshold) return amount * sides.frontMultiplier;
  if (dot >= -sides.frontThreshold) return amount * sides.sideMultiplier;
  return amount * sides.rearMultiplier;
}

SVehicleHitResult CountHit(const SVehicleDamageRules& rules, bool destroyed, float amount, float& accumulated) {
  SVehicleHitResult result;
  if (amount < rules.minDamage || accumulated > rules.maxDamage) return result;
  if (!rules.tracked) {
    if (destroyed) return result;
    accumulated += amount;
    result.counted = true;
    result.died = accumulated > rules.maxDamage;
    result.smokes = accumulated > rules.smokeDamage;
    return result;
  }
  // The minimum was tested on the uncapped amount; with a cap of 50, a hit of 80 adds 50.
  if (rules.maxHitDamage != 0.0f && amount > rules.maxHitDamage) amount = rules.maxHitDamage;
  accumulated += amount;
  // The total has already grown here, but a hit on a wreck reports nothing, so no second death
  // follows.
  if (destroyed) return result;
  result.counted = true;
  result.died = accumulated >= rules.maxDamage;
  result.smokes = accumulated >= rules.smokeDamage;
  return result;
}

}  // namespace VehicleDamage
