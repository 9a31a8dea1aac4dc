/*
 * Answers both segment queries with the unnormalised direction end - start, so positions along a
 * segment are fractions from 0 to 1 and no square root is needed.
 */
#include "core/CLine2.h"

bool CLine2::IsDegenerate() const {
  const CVector2 d = end - start;
  return d.x == 0.0f && d.y == 0.0f;
}

float CLine2::GetClosestPointSquared(const CVector2& p, CVector2* out) const {
  const CVector2 d = end - start;
  const float h = d.Dot(p - start);  // |d| times the projection of p onto d
  const float l = d.Dot(d);
  CVector2 closest;
  // Tested first so that a degenerate segment, with h and l both 0, takes the end point and never
  // reaches the division by l.
  if (h >= l) {
    closest = end;
  } else if (h < 0.0f) {
    closest = start;
  } else {
    closest = start + d * (h / l);
  }
  if (out) *out = closest;
  const CVector2 gap = p - closest;
  return gap.Dot(gap);
}

bool CLine2::Intersect(const CLine2& other, float tolerance, CVector2* out) const {
  const CVector2 d = end - start;
  const CVector2 e = other.end - other.start;
  // Cross product of the two directions, 0 when they are parallel.
  const float denominator = d.x * e.y - e.x * d.y;
  if (denominator == 0.0f) return false;
  const float s = (e.y * (other.start.x - start.x) + e.x * (start.y - other.start.y)) / denominator;
  if (!(s >= tolerance && s <= 1.0f - tolerance)) return false;  // NaN fails too
  const float u = (d.x * (other.start.y - start.y) + d.y * (start.x - other.start.x)) /
                  (e.x * d.y - d.x * e.y);
  if (!(u >= tolerance && u <= 1.0f - tolerance)) return false;
  if (out) *out = start + d * s;
  return true;
}
