/*
 * Stores headings already wrapped, so planners can compare them directly with their own wrapped
 * headings.
 */
#include "anim/LocomotionWayPoints.h"

#include "anim/LocomotionHeadings.h"

void OrientedWayPoint::SetOrientationAndCorePose(float heading, uint32_t corePose) {
  m_heading = UTIL::ForceOrientationWithinRangeRadians(heading);
  m_corePose = corePose;
  m_orientationGiven = true;
}
