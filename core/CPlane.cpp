/*
 * Moves and rescales planes in place, updating the normal and d together.
 */
#include "core/CPlane.h"

#include "core/MathFun.h"

void CPlane::Transform(const CMatrix& m) {
  // Taken before the normal changes, since it needs the old one.
  const CVector3 point = m.TransformPoint(normal * d);
  normal = m.TransformVector(normal);
  d = normal.Dot(point);
}

void CPlane::Normalize() {
  const float length = kestrel::core::SqrtF(normal.LengthSquared());
  if (length == 0.0f) return;
  normal = CVector3(normal.x / length, normal.y / length, normal.z / length);
  d /= length;
}
