/*
 * Walks a cubic curve by arc length. The constructor samples the curve at evenly spaced parameters
 * and stores the share of the total length reached at each. A distance becomes a share, the share
 * a parameter interpolated between two samples, and the parameter a point. The length is the sum
 * of the chords between samples, so a bend measures slightly short.
 */
#include "anim/BezierPathPrimitive.h"

#include <algorithm>
#include <cmath>

#include "anim/LocomotionHeadings.h"

namespace {

CVector2 Between(const CVector2& from, const CVector2& to, float t) {
  return CVector2(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y));
}

float Distance(const CVector2& a, const CVector2& b) {
  const CVector2 d = b - a;
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// How far ahead (or behind, at the curve's end) the heading is sampled, as a share
// of the arc length.
constexpr float kHeadingProbe = 0.01f;
constexpr float kEndProbeFrom = 0.99f;

}  // namespace

CVector2 BezierCurve::GetPoint(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  const CVector2 a = Between(m_points[0], m_points[1], t);
  const CVector2 b = Between(m_points[1], m_points[2], t);
  const CVector2 c = Between(m_points[2], m_points[3], t);
  return Between(Between(a, b, t), Between(b, c, t), t);
}

BezierPathPrimitive::BezierPathPrimitive(const BezierCurve& curve) : m_curve(curve) { CreateParamLookUpTable(); }

void BezierPathPrimitive::CreateParamLookUpTable() {
  float running = 0.0f;
  CVector2 previous = m_curve.GetControlPoint(0);
  for (int i = 0; i < kSamples; ++i) {
    const float t = i == kSamples - 1 ? 1.0f : 0.1f * static_cast<float>(i);
    const CVector2 p = m_curve.GetPoint(t);
    running += Distance(previous, p);
    m_table[i] = {running, t};
    previous = p;
  }
  m_length = running;
  // A curve of no length keeps its table in arc lengths (all 0) and its inverse 0:
  // every distance then lands on its start.
  m_inverseLength = running > 0.0f ? 1.0f / running : 0.0f;
  for (ParamSample& sample : m_table) sample.length *= m_inverseLength;
  // Rounding in the multiplication can leave the last share a little off 1, and the table has to
  // end exactly there.
  m_table[kSamples - 1].length = 1.0f;
}

CVector2 BezierPathPrimitive::GetPoint(float share) const {
  share = std::clamp(share, 0.0f, 1.0f);
  int i = 1;
  while (i < kSamples - 1 && share > m_table[i].length) ++i;
  const ParamSample& low = m_table[i - 1];
  const ParamSample& high = m_table[i];
  const float span = high.length - low.length;
  // Between samples {0.2, 0.3} and {0.4, 0.4}, share 0.3 gives f = 0.5 and parameter 0.35. Two
  // samples of equal length would divide by zero, so the lower one is used.
  const float f = span != 0.0f ? (share - low.length) / span : 0.0f;
  return m_curve.GetPoint(low.param + f * (high.param - low.param));
}

void BezierPathPrimitive::GetPositionFromDistance(float distance, CVector2& out) const {
  out = GetPoint(distance * m_inverseLength);
}

float BezierPathPrimitive::GetOrientationFromDistance(float distance) const {
  const float share = distance * m_inverseLength;
  const CVector2 p1 = GetPoint(share);
  // Near the end a probe ahead would be clamped towards the end point and finally give no
  // direction. The probe goes behind instead, and the half turn makes the heading point forward
  // again.
  if (share > kEndProbeFrom) {
    const CVector2 p2 = GetPoint(share - kHeadingProbe);
    return UTIL::ForceOrientationWithinRangeRadians(UTIL::HeadingOf(p2 - p1) + UTIL::kPi);
  }
  const CVector2 p2 = GetPoint(share + kHeadingProbe);
  return UTIL::HeadingOf(p2 - p1);
}
