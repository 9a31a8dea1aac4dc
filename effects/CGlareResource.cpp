/*
 * Prepares a record's fade limits once, then multiplies a distance fade by an angle fade; a pair
 * of limits that are both zero turns its fade off.
 */
#include "effects/CGlareResource.h"

#include <algorithm>
#include <cmath>

#include "core/MathFun.h"

void CGlareResource::Init() {
  if (fadeStart != 0.0f || fadeEnd != 0.0f) {
    const float readStart = fadeStart;
    fadeStart = std::fabs(fadeStart);
    // Limits of 50 and 20 become 50 and 51.
    if (!(fadeEnd > readStart) && readStart != 0.0f) fadeEnd = 1.0f + fadeStart;
  }
  if (innerAngle != 0.0f || outerAngle != 0.0f) {
    if (innerAngle < 0.0f || innerAngle >= 90.0f) innerAngle = 0.0f;
    // Angles of 20 and 10 become 20 and 50 degrees.
    if (!(outerAngle > innerAngle)) outerAngle = innerAngle + 30.0f;
    innerAngle = std::cos(innerAngle * kestrel::core::kDegreesToRadians);
    outerAngle = std::cos(outerAngle * kestrel::core::kDegreesToRadians);
  }
}

float CGlareResource::Brightness(float distance, float cosine) const {
  float brightness = 1.0f;
  // Equal limits would divide by zero; such a record only has a hard edge.
  if (fadeStart != 0.0f || fadeEnd != 0.0f) {
    const float span = fadeEnd - fadeStart;
    // With limits 100 and 300, distance 250 gives 50 / 200 = 0.25.
    const float fade = span != 0.0f ? (fadeEnd - distance) / span : (distance < fadeEnd ? 1.0f : 0.0f);
    brightness *= std::clamp(fade, 0.0f, 1.0f);
  }
  if (innerAngle != 0.0f || outerAngle != 0.0f) {
    const float span = innerAngle - outerAngle;
    // With cosines 0.9 and 0.5, 0.6 gives 1 - 0.3 / 0.4 = 0.25.
    const float fade = span != 0.0f ? 1.0f - (innerAngle - cosine) / span : (cosine >= innerAngle ? 1.0f : 0.0f);
    brightness *= std::clamp(fade, 0.0f, 1.0f);
  }
  return brightness;
}
