#include "anim/LocomotionHeadings.h"

#include <algorithm>
#include <cmath>

namespace UTIL {

void ConvertVectorToOrientationRadians(const CVector2& v, float* out) {
  float x = v.x;
  float y = v.y;
  const float length = std::sqrt(x * x + y * y);
  if (length != 0.0f) {
    x /= length;
    y /= length;
  }
  // Worked in degrees so that a full turn lands exactly on 360 and folds to 0.
  float degrees = std::acos(std::clamp(y, -1.0f, 1.0f)) * kestrel::core::kRadiansToDegrees;
  if (x > 0.0f) degrees = 360.0f - degrees;
  if (degrees == 360.0f) degrees = 0.0f;
  *out = degrees * kestrel::core::kDegreesToRadians;
}

void ConvertOrientationToVectorRadians(float heading, CVector2& out) {
  out.Set(-std::sin(heading), std::cos(heading));
}

float ForceOrientationWithinRangeRadians(float heading) {
  const float turns = std::trunc(heading / kTwoPi);
  float wrapped = heading - kTwoPi * turns;
  if (heading < 0.0f) wrapped += kTwoPi;
  // Rounding of the quotient can leave the result a hair outside the range.
  if (wrapped < 0.0f) wrapped += kTwoPi;
  if (wrapped >= kTwoPi) wrapped = 0.0f;
  return wrapped;
}

void GetDirectedChangeInOrientationRadians(float from, float to, float* out) {
  float change = ForceOrientationWithinRangeRadians(to) - ForceOrientationWithinRangeRadians(from);
  if (change < 0.0f) change += kTwoPi;
  if (change > kPi) change = -(kTwoPi - change);
  *out = change;
}

}  // namespace UTIL
