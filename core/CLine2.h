#pragma once
// A 2D segment from start to end, e.g. an edge of a map outline in the X-Y plane.

#include "core/CVector2.h"

class CLine2 {
 public:
  CVector2 start;
  CVector2 end;

  CLine2() = default;
  constexpr CLine2(const CVector2& from, const CVector2& to) : start(from), end(to) {}

  // True when end - start is exactly (0, 0).
  bool IsDegenerate() const;

  // The squared distance from p to the nearest point of the segment; that point is
  // written to out when out is not null. A degenerate segment gives its one point.
  float GetClosestPointSquared(const CVector2& p, CVector2* out) const;

  // True when the two segments cross with both crossing parameters (0 at start, 1
  // at end) in [tolerance, 1 - tolerance]; a positive tolerance rejects crossings
  // near the ends. The crossing point is written to out when out is not null.
  // Parallel segments (including collinear ones) never intersect.
  bool Intersect(const CLine2& other, float tolerance, CVector2* out) const;
};
