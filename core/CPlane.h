#pragma once
// A plane: the points p with normal . p = d. The signed distance of a point is
// normal . p - d; frustum planes have normals pointing out of the volume.

#include "core/CMatrix.h"
#include "core/CVector3.h"

class CPlane {
 public:
  CVector3 normal;
  float d;

  // Does nothing: planes are plain data, built in bulk.
  CPlane() = default;
  constexpr CPlane(const CVector3& n, float distance) : normal(n), d(distance) {}

  // Moves the plane by a transform: the normal turns with the 3x3 part of m and the
  // plane's point d x normal moves as a point. With a rigid m a unit normal stays
  // unit length.
  void Transform(const CMatrix& m);

  // Scales the normal to unit length and divides d by the same length, so the
  // plane holds the same points and normal . p - d becomes a true distance. A plane
  // whose normal is already of unit length keeps its d; a zero normal is left as it
  // is.
  void Normalize();
};
