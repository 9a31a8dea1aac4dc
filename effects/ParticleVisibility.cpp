/*
 * Tests an oriented box against a plane by comparing the centre's signed distance with the box's
 * reach along the normal.
 */
#include "effects/ParticleVisibility.h"

#include <cmath>

float ParticleBounds::Reach(const CVector3& direction) const {
  return std::fabs(direction.Dot(halfAxes[0])) + std::fabs(direction.Dot(halfAxes[1])) +
         std::fabs(direction.Dot(halfAxes[2]));
}

bool ParticleBounds::IsOutside(const CPlane& plane) const {
  return plane.normal.Dot(centre) - plane.d > Reach(plane.normal);
}
