#pragma once
// The angles a vehicle's crew steers and aims by, and where it sees its target from a
// gun's pivot. The heading of a vector is counter-clockwise about +z from +y
// (atan2(-x, y); a vector with no ground-plane part heads a quarter turn); its
// elevation is its angle above the ground plane. Main thread only.

#include "core/CVector3.h"

class CVehicleAI;
class TargetableObject;

namespace VehicleAim {

float HeadingOf(const CVector3& v);
float ElevationOf(const CVector3& v);

// The target's aim point seen from the pivot (in the vehicle's own frame): the unit
// direction and the range (infinite when the distance is not finite).
struct Sight {
  CVector3 direction{0.0f, 0.0f, 0.0f};
  float range = 0.0f;
};
Sight SightFrom(const CVehicleAI& crew, const TargetableObject& target, const CVector3& pivot);

// Each aim error times the coefficient, held within plus or minus the coefficient.
float RateFor(float error, float coefficient);

}  // namespace VehicleAim
