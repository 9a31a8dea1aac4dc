/*
 * Evaluates a Bezier curve at t by blending neighbouring control points, level by level, until one
 * is left.
 */
#include "vehicles/IControlContext.h"

namespace {

CVector2 Between(const CVector2& a, const CVector2& b, float t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

}  // namespace

CVector2 IControlContext::CBezierCurve::StepCurve(float t) const {
  CVector2 points[kMaxPoints];
  for (int i = 0; i < kMaxPoints; ++i) points[i] = m_points[i];
  for (int level = kMaxPoints - 1; level > 0; --level) {
    // Going upwards reads points[i + 1] before this level overwrites it.
    for (int i = 0; i < level; ++i) points[i] = Between(points[i], points[i + 1], t);
  }
  CVector2 point = points[0];
  if (point.y < 0.0f) point.y = 0.0f;
  return point;
}
