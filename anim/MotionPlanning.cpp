/*
 * Picks the planner for a request and holds the small parts that planners and way points share.
 * ChooseSolver goes through its cases in order and the first match wins: reduced resolution, an
 * end pose outside the locomotion classes, then the path's length together with the poses and
 * headings at its two ends.
 */
#include "anim/MotionPlanning.h"

#include <cmath>

#include "anim/HighResMotionPlanning.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LowResMotionPlanning.h"
#include "anim/ShortRangeMotionPlanning.h"
#include "anim/SubLocomotionBlendMotionPlanning.h"

namespace {

using namespace LOCOMOTION;

bool IsLocomotionPose(uint32_t corePose) {
  return LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, CP_MOVING) ||
         LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, CP_STAND_HIGH) ||
         LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, CP_STAND_LOW);
}

// A way point that gives the moving core pose (and no standing one).
bool IsMoving(const OrientedWayPoint& point) {
  if (!point.IsOrientationAndCorePoseSpecified()) return false;
  const uint32_t pose = point.GetCorePose();
  return LocomotionBank::IsValidLocomotionCorePoseCRC(pose, CP_MOVING) &&
         !LocomotionBank::IsValidLocomotionCorePoseCRC(pose, CP_STAND_HIGH) &&
         !LocomotionBank::IsValidLocomotionCorePoseCRC(pose, CP_STAND_LOW);
}

}  // namespace

void OrientedWayPoint::SetOrientationAndCorePose(float heading, uint32_t corePose) {
  m_heading = UTIL::ForceOrientationWithinRangeRadians(heading);
  m_corePose = corePose;
  m_orientationGiven = true;
}

void MotionPlanning::Init(ILocomotionAgent* agent, const StartWayPoint&, const MiddleWayPointList&, const EndWayPoint&,
                          SoldierAnimationController&) {
  m_agent = agent;
}

MotionPlanning* MotionPlanning::ChooseSolver(bool fullResolution, const StartWayPoint& start,
                                             const MiddleWayPointList& middles, const EndWayPoint& end) {
  if (!fullResolution) return new LowResMotionPlanning();
  if (end.IsOrientationAndCorePoseSpecified() && !IsLocomotionPose(end.GetCorePose())) {
    return new SubLocomotionBlendMotionPlanning(fullResolution);
  }
  float length = 0.0f;
  CVector3 previous = start.Position();
  for (const MiddleWayPoint* middle : middles) {
    if (middle == nullptr) continue;
    // The length is summed leg by leg in the XY plane, so height does not count: 3 along x and
    // then 4 along y give 7, not the direct 5.
    length += previous.DistanceXY(middle->Position());
    previous = middle->Position();
  }
  length += previous.DistanceXY(end.Position());

  const bool moving = IsMoving(start) || IsMoving(end);
  // When neither end is moving, the limit is a number of walk steps, and a shorter path whose
  // given headings at both ends differ by less than kSmallTurn goes to the short-range planner at
  // once. In the remaining cases, and whenever an end is moving, the fixed length kShortestPath
  // decides.
  if (!moving) {
    const float slowStep = LocomotionBank::GetInstance().GetStepLength(MS_WALK);
    if (length >= kShortestPathInSteps * slowStep) return new HighResMotionPlanning();
    if (start.IsOrientationAndCorePoseSpecified() && end.IsOrientationAndCorePoseSpecified() &&
        std::fabs(UTIL::ChangeBetween(start.GetOrientation(), end.GetOrientation())) < kSmallTurn) {
      return new ShortRangeMotionPlanning();
    }
  }
  if (length >= kShortestPath) return new HighResMotionPlanning();
  return new ShortRangeMotionPlanning();
}
