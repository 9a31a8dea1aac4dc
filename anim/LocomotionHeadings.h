#pragma once
// Headings of the locomotion planners: radians about the world's up axis (+Z),
// heading 0 facing +Y, positive turns counter-clockwise seen from above (to the left).
// The horizontal unit vector of heading h is (-sin h, cos h). Stored headings are
// wrapped into [0, 2 pi).

#include "core/CVector2.h"
#include "core/MathFun.h"

namespace UTIL {

// The heading of a direction, in [0, 2 pi); the zero vector gives pi / 2.
void ConvertVectorToOrientationRadians(const CVector2& v, float* out);
// The unit vector of a heading: (-sin h, cos h).
void ConvertOrientationToVectorRadians(float heading, CVector2& out);
// The heading wrapped into [0, 2 pi).
float ForceOrientationWithinRangeRadians(float heading);
// The signed shortest turn from one heading to another, in (-pi, pi]: positive turns
// left; half a turn is +pi whichever way it is asked.
void GetDirectedChangeInOrientationRadians(float from, float to, float* out);

// The same helpers as values, for the planners' arithmetic.
inline float HeadingOf(const CVector2& v) {
  float heading = 0.0f;
  ConvertVectorToOrientationRadians(v, &heading);
  return heading;
}
inline CVector2 DirectionOf(float heading) {
  CVector2 direction(0.0f, 0.0f);
  ConvertOrientationToVectorRadians(heading, direction);
  return direction;
}
inline float ChangeBetween(float from, float to) {
  float change = 0.0f;
  GetDirectedChangeInOrientationRadians(from, to, &change);
  return change;
}

using kestrel::core::kPi;
using kestrel::core::kTwoPi;

}  // namespace UTIL
