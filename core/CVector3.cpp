/*
 * Lengths, distances and axis turns of 3D vectors. The squared forms do the sums and the plain
 * forms add the root, so comparisons can skip it.
 */
#include "core/CVector3.h"

#include "core/MathFun.h"

using kestrel::core::CosF;
using kestrel::core::SinF;
using kestrel::core::SqrtF;

float CVector3::Length() const { return SqrtF(LengthSquared()); }

void CVector3::SetLength(float length) {
  const float current = Length();
  // A zero vector has no direction to scale and would divide by zero. Otherwise (3, 4, 0) set to
  // length 10 is scaled by 10 / 5 to (6, 8, 0).
  if (current == 0.0f) return;
  *this *= length / current;
}

float CVector3::DistanceSquared(const CVector3& v) const {
  const float dx = x - v.x;
  const float dy = y - v.y;
  const float dz = z - v.z;
  return dx * dx + dy * dy + dz * dz;
}

float CVector3::Distance(const CVector3& v) const { return SqrtF(DistanceSquared(v)); }

float CVector3::DistanceSquaredXY(const CVector3& v) const {
  const float dx = x - v.x;
  const float dy = y - v.y;
  return dx * dx + dy * dy;
}

float CVector3::DistanceXY(const CVector3& v) const { return SqrtF(DistanceSquaredXY(v)); }

void CVector3::RotateAboutX(float angle) {
  const float c = CosF(angle);
  const float s = SinF(angle);
  // The old y is kept because the z line needs it after y is overwritten; the other two turns keep
  // x likewise.
  const float y0 = y;
  y = y0 * c - z * s;
  z = y0 * s + z * c;
}

void CVector3::RotateAboutY(float angle) {
  const float c = CosF(angle);
  const float s = SinF(angle);
  const float x0 = x;
  x = x0 * c + z * s;
  z = z * c - x0 * s;
}

void CVector3::RotateAboutZ(float angle) {
  const float c = CosF(angle);
  const float s = SinF(angle);
  const float x0 = x;
  x = x0 * c - y * s;
  y = x0 * s + y * c;
}
