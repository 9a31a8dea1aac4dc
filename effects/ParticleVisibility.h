#pragma once
// The view tests of a procedural system's bounds: an oriented box against a plane, and
// the box's reach along the view direction for the near and far zero distances.

#include "core/CPlane.h"
#include "core/CVector3.h"

// A box about `centre` whose half extents are the three vectors `halfAxes` (local
// axes scaled by half the box's size).
struct ParticleBounds {
  CVector3 centre;
  CVector3 halfAxes[3];

  // How far the box reaches from its centre along `direction`: the sum of the
  // absolute projections of the half axes.
  float Reach(const CVector3& direction) const;
  // True when the box lies wholly on the outer side of the plane (normals point out).
  bool IsOutside(const CPlane& plane) const;
};
