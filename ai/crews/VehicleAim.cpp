/*
 * Brings a target's world aim point into the vehicle's own frame as a direction and range, and
 * turns aim errors into bounded rates.
 */
#include "ai/crews/VehicleAim.h"

#include <cmath>
#include <limits>

#include "ai/agent/TargetableObject.h"
#include "ai/crews/CVehicleAI.h"
#include "core/CMatrix.h"
#include "core/MathFun.h"
#include "vehicles/CVehicle.h"

namespace VehicleAim {

float HeadingOf(const CVector3& v) {
  if (v.x == 0.0f && v.y == 0.0f) return kestrel::core::kHalfPi;
  // A vector along +y heads 0, one along -x +90 degrees and one along +x -90 degrees.
  return std::atan2(-v.x, v.y);
}

float ElevationOf(const CVector3& v) { return std::atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y)); }

Sight SightFrom(const CVehicleAI& crew, const TargetableObject& target, const CVector3& pivot) {
  CMatrix toLocal(true);
  toLocal.FastInverse(crew.GetVehicle().GetTMLocalToWorld());
  const CVector3 aim = toLocal.TransformPoint(target.GetWeaponAimLocation(nullptr));
  const CVector3 d = aim - pivot;
  Sight sight;
  const float length = d.Length();
  if (!std::isfinite(length)) {
    sight.range = std::numeric_limits<float>::infinity();
    return sight;
  }
  sight.range = length;
  // At length 0 the direction stays zero, which avoids dividing by it.
  if (length > 0.0f) sight.direction = d * (1.0f / length);
  return sight;
}

float RateFor(float error, float coefficient) {
  // Ordering the limits keeps a negative coefficient valid: -2 with an error of 3 gives -6, held
  // at -2.
  const float low = std::fmin(-coefficient, coefficient);
  const float high = std::fmax(-coefficient, coefficient);
  return MathFunClamp(error * coefficient, low, high);
}

}  // namespace VehicleAim
