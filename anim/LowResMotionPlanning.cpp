/*
 * Moves a soldier along a list of points by plain arithmetic, with the run cycle played only for
 * looks. Init fixes the speed and copies the points that are far enough apart; each Execute then
 * reads the controller's position and heading, advances the playback, turns, moves and writes the
 * result back. The next-point index is the progress along the path and only grows. The playback is
 * made on the first Execute, and movement goes on without it if it cannot be made.
 */
#include "anim/LowResMotionPlanning.h"

#include <algorithm>
#include <cmath>

#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LowResLocomotionPlayBack.h"
#include "anim/SoldierAnimationController.h"
#include "core/MathFun.h"
#include "core/Print.h"

LowResMotionPlanning::LowResMotionPlanning()
    : m_speed(LocomotionBank::GetInstance().GetMotionSpeed(LOCOMOTION::MS_RUN)) {}

LowResMotionPlanning::~LowResMotionPlanning() { delete m_playback; }

void LowResMotionPlanning::DetermineSpeeed(const StartWayPoint& start, const MiddleWayPointList& middles,
                                           const EndWayPoint& end) {
  bool given = start.IsSpeedSpecified();
  float speed = start.GetSpeed();
  auto consider = [&](bool specified, float value) {
    if (!specified) return;
    // The first speed given replaces the start's unspecified one, whatever its size; later ones
    // must be larger. With no start speed, middles of 2 and 4 and an end of 3, the result is 4.
    if (!given || value > speed) speed = value;
    given = true;
  };
  for (const MiddleWayPoint* middle : middles) {
    if (middle != nullptr) consider(middle->IsSpeedSpecified(), middle->GetSpeed());
  }
  consider(end.IsSpeedSpecified(), end.GetSpeed());
  // If no point gives a speed, the run speed set by the constructor stands.
  if (given) m_speed = speed;
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  m_speed = std::max(std::min(m_speed, bank.GetMotionSpeed(LOCOMOTION::MS_SPRINT)),
                     bank.GetMotionSpeed(LOCOMOTION::MS_SLOW_WALK));
}

void LowResMotionPlanning::Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles,
                                const EndWayPoint& end, SoldierAnimationController& controller) {
  MotionPlanning::Init(agent, start, middles, end, controller);
  DetermineSpeeed(start, middles, end);
  m_position = start.Position();
  CVector3 last = m_position;
  auto keep = [&](const CVector3& point) {
    const float dx = point.x - last.x;
    const float dy = point.y - last.y;
    // Distance is measured from the last kept point, so small steps add up: from 0, a point at
    // 0.06 is dropped but one at 0.12 is kept. Height is ignored, and an end point this close is
    // dropped as well.
    if (dx * dx + dy * dy <= kMinimumSpacingSquared) return;
    m_points.push_back(point);
    last = point;
  };
  for (const MiddleWayPoint* middle : middles) {
    if (middle != nullptr) keep(middle->Position());
  }
  keep(end.Position());
  m_endHeadingGiven = end.IsOrientationAndCorePoseSpecified();
  if (m_endHeadingGiven) m_endHeading = end.GetOrientation();
}

void LowResMotionPlanning::StartPlayback(const CVector3& position, SoldierAnimationController& controller) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  const LocomotionData* run = bank.SearchForwardMotionData(LOCOMOTION::MS_RUN);
  if (run == nullptr) return;  // no run cycle: he moves without animation
  m_playback = new LowResLocomotionPlayBack(LocomotionBank::GetPackageCRC(),
                                            run->GetControlCRC(LOCOMOTION::AD_NONE, LocomotionData::kFirstVariant),
                                            controller);
  if (m_playback == nullptr) {
    PRINT_string(PRINT_CHANNEL_ALERT,
                 "Locomotion: no memory for a low-detail playback; the soldier moves without it\n");
    return;
  }
  m_playback->SetDuration(run->GetDuration());
  float length = 0.0f;
  // The length is taken from where the soldier stands now, not from the start way point.
  CVector3 from = position;
  for (size_t i = m_nextPoint; i < m_points.size(); ++i) {
    length += from.DistanceXY(m_points[i]);
    from = m_points[i];
  }
  // A whole number of cycles, at least one, spans the path; a clip that covers no
  // ground or a path that takes no time keeps the clip's own rate.
  const float cycleLength = run->GetDistance();
  // Rounds to the nearest whole cycle. A 10-unit path with a 3-unit cycle gives 3 cycles; at speed
  // 4 it takes 2.5 s, so a 0.7 s clip plays at 3 * 0.7 / 2.5 = 0.84.
  const float cycles =
      cycleLength > 0.0f ? std::max(1.0f, std::floor(length / cycleLength + 0.5f)) : 1.0f;
  const float travelTime = m_speed > 0.0f ? length / m_speed : 0.0f;
  m_playbackRate = travelTime > 0.0f && std::isfinite(travelTime) ? cycles * run->GetDuration() / travelTime : 1.0f;
}

bool LowResMotionPlanning::Turn(float current, float target, float seconds, float& heading) {
  const float limit = kTurnRate * seconds;
  const float change = UTIL::ChangeBetween(current, target);
  if (std::fabs(change) < limit) {
    // The target is assigned exactly, not approached, because Execute compares the new heading
    // with the end heading for equality. The test is strict, so a step of zero seconds never
    // counts as reached.
    heading = target;
    return true;
  }
  // Stepping can leave the range, hence the wrap: from 0.1 towards 5.5 the change is about -0.88,
  // and with a limit of 0.31 the heading becomes -0.21, stored as about 6.07.
  heading = UTIL::ForceOrientationWithinRangeRadians(change < 0.0f ? current - limit : current + limit);
  return false;
}

void LowResMotionPlanning::Move(float step, CVector3& position) {
  float remaining = step;
  while (remaining > 0.0f && m_nextPoint < m_points.size()) {
    const CVector3& next = m_points[m_nextPoint];
    const float distance = position.DistanceXY(next);
    // One step may pass several points: a step of 5 with legs of 3 and 4 reaches the first point
    // and goes halfway along the second leg. A point at zero distance always takes this branch, so
    // the division below never sees zero.
    if (remaining > distance) {
      position = next;
      ++m_nextPoint;
      remaining -= distance;
    } else {
      const float share = remaining / distance;
      position.x += (next.x - position.x) * share;
      position.y += (next.y - position.y) * share;
      return;
    }
  }
}

bool LowResMotionPlanning::Execute(float seconds, SoldierAnimationController& controller) {
  const float step = m_speed * seconds;
  CVector3 position(0.0f, 0.0f, 0.0f);
  controller.GetPosition(position);
  const float heading = UTIL::ForceOrientationWithinRangeRadians(controller.GetOrientation());
  if (m_playback == nullptr) StartPlayback(position, controller);

  // Read before Move, so the frame that reaches the last point still plays the cycle and steers by
  // that point.
  const bool pointsRemain = m_nextPoint < m_points.size();
  if (pointsRemain && m_playback != nullptr) {
    // The pose is worth evaluating only while the mesh is drawn in detail.
    ORVO::Character::Skeleton* skeleton =
        controller.GetLodLevel() < CSkinnedRenderNode::SKIN_LOD_BILLBOARD ? controller.GetSkeleton() : nullptr;
    CVector3 root(0.0f, 0.0f, 0.0f);
    float rootHeading = 0.0f;
    controller.GetChoreographer().StartUse();
    // The clip's root motion is discarded; the position comes from Move alone.
    m_playback->EvalAnimation(seconds * m_playbackRate, skeleton, root, rootHeading);
    controller.GetChoreographer().StopUse();
  }

  // With no points left and no end heading, the target is the current heading, so there is nothing
  // to turn.
  float target = heading;
  if (pointsRemain) {
    const CVector3& next = m_points[m_nextPoint];
    target = UTIL::ForceOrientationWithinRangeRadians(MathFunAtan2F(next.x - position.x, next.y - position.y));
  } else if (m_endHeadingGiven) {
    target = m_endHeading;
  }
  float newHeading = heading;
  const bool headingReached = Turn(heading, target, seconds, newHeading);
  Move(step, position);
  controller.SetLocomotionDrivesPosition(true);
  controller.SetNpcPositionOrientation(position, newHeading);
  m_position = position;
  controller.GetLocomotionPersistantInfo().SetInfo(newHeading, LOCOMOTION::kMovingCorePose, LOCOMOTION::AD_NONE);
  // On the frame that reaches the last point, headingReached may refer to the travel heading. The
  // last comparison keeps the planner running until the end heading itself is taken.
  return m_nextPoint >= m_points.size() && headingReached && (!m_endHeadingGiven || newHeading == m_endHeading);
}
