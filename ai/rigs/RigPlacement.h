#pragma once
// Where the AI puts a rig it places itself: at a point, its front along a heading
// (heading 0 faces +y, growing anticlockwise), its right a quarter turn clockwise
// from the front, its up +z.

#include <cmath>

#include "core/CMatrix.h"
#include "core/CVector3.h"

namespace AI::RuntimeRig {

inline CMatrix RigPlacementFacing(float heading, const CVector3& at) {
  CMatrix placement(true);
  placement.SetRight(CVector3(std::cos(heading), std::sin(heading), 0.0f));
  placement.SetFront(CVector3(-std::sin(heading), std::cos(heading), 0.0f));
  placement.SetUp(CVector3(0.0f, 0.0f, 1.0f));
  placement.SetPos(at);
  return placement;
}

}  // namespace AI::RuntimeRig
