/*
 * Builds a placement matrix from a position and two turns in degrees, writing the yaw's axes
 * straight in and multiplying in a tilt only when there is one.
 */
#include "tools/gfxview/ViewPose.h"

#include <cmath>

#include "core/MathFun.h"

namespace gfxview {

CMatrix ViewPlacement(const CVector3& position, float yaw, float pitch) {
  const float yawRadians = kestrel::core::DegreesToRadians(yaw);
  CMatrix placement(true);
  placement.SetRight(CVector3(std::cos(yawRadians), std::sin(yawRadians), 0));
  placement.SetFront(CVector3(-std::sin(yawRadians), std::cos(yawRadians), 0));
  placement.SetUp(CVector3(0, 0, 1));
  if (pitch != 0.0f) {
    // The tilt about the view's own right axis, applied before the turn.
    const float pitchRadians = kestrel::core::DegreesToRadians(pitch);
    CMatrix tilt(true);
    tilt.SetFront(CVector3(0, std::cos(pitchRadians), std::sin(pitchRadians)));
    tilt.SetUp(CVector3(0, -std::sin(pitchRadians), std::cos(pitchRadians)));
    placement.Multiply(tilt, placement);
  }
  // Set last, so the position is stored as given and the tilt's multiplication does not touch it.
  placement.SetPos(position);
  return placement;
}

}  // namespace gfxview
