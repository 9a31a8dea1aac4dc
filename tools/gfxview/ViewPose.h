#pragma once
// Where a view stands: the placement of the player (or any node a camera hangs on)
// from a position and two turns, shared by gfxview's level mode and the tests that
// draw a level from chosen places.

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace gfxview {

// Standing at `position`, turned `yaw` degrees counter-clockwise from +Y about the
// world's up (Z, so 90 looks along -X), then tilted `pitch` degrees up about its own
// right axis.
CMatrix ViewPlacement(const CVector3& position, float yaw, float pitch = 0.0f);

}  // namespace gfxview
