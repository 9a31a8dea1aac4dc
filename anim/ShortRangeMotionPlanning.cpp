/*
 * Turns a path into a queue of clip tasks and plays that queue frame by frame. Init must come
 * first: it measures the path, settles heading and core pose for both ends and queues one blend if
 * either end is moving, otherwise turns followed by steps. Execute is then called until it returns
 * true; it reads the soldier's placement from the controller, lets the current task rewrite it and
 * stores the result. The controller's persistent locomotion info carries the stance from one move
 * to the next.
 */
#include "anim/ShortRangeMotionPlanning.h"

#include <cmath>

#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/ShortRangeTasks.h"
#include "anim/SoldierAnimationController.h"
#include "core/MathFun.h"
#include "core/Print.h"

namespace {

using namespace LOCOMOTION;

constexpr float kEighth = kestrel::core::kQuarterPi;              // 45 degrees
constexpr float kThreeEighths = 3.0f * kestrel::core::kQuarterPi;  // 135 degrees
constexpr float kStillDistance = 0.000001f;    // below it the move has no direction

CVector2 Ground(const CVector3& v) { return CVector2(v.x, v.y); }

// A step or turn whose clip the bank lacks is left out.
template <typename Task>
Task* Playable(Task* task) {
  if (task != nullptr && !task->IsPlayable()) {
    delete task;
    return nullptr;
  }
  return task;
}

}  // namespace

ShortRangeMotionPlanning::~ShortRangeMotionPlanning() {
  for (ShortRangeTask* task : m_tasks) delete task;
}

float ShortRangeMotionPlanning::ProcessPath(const StartWayPoint& start, const MiddleWayPointList& middles,
                                            const EndWayPoint& end) {
  m_points.push_back(start.Position());
  float length = 0.0f;
  auto add = [&](const CVector3& point) {
    const float distance = (point - m_points.back()).Length();
    // The negated test also drops a NaN distance. Repeated points must go, since two equal points
    // at either end would leave the path orientation without a direction.
    if (!(distance > 0.0f)) return;
    m_points.push_back(point);
    length += distance;
  };
  for (const MiddleWayPoint* middle : middles) {
    if (middle != nullptr) add(middle->Position());
  }
  add(end.Position());
  return length;
}

float ShortRangeMotionPlanning::GetStartPathOrientation() const {
  return m_points.size() < 2 ? 0.0f : UTIL::HeadingOf(Ground(m_points[1] - m_points[0]));
}

float ShortRangeMotionPlanning::GetEndPathOrientation() const {
  const size_t n = m_points.size();
  return n < 2 ? 0.0f : UTIL::HeadingOf(Ground(m_points[n - 1] - m_points[n - 2]));
}

STEP_TYPE ShortRangeMotionPlanning::GetStepDirection(float travelHeading, float endHeading) {
  // The difference is travel minus end heading, positive to the left: facing 0 degrees and
  // travelling at 70 gives 70, a step to the left. A lower bound belongs to its range, so exactly
  // 45 is left and exactly -45 is forward.
  const float d = UTIL::ChangeBetween(endHeading, travelHeading);
  if (d < -kThreeEighths) return ST_BACKWARD;
  if (d < -kEighth) return ST_SIDE_RIGHT;
  if (d < kEighth) return ST_FORWARD;
  if (d < kThreeEighths) return ST_SIDE_LEFT;
  return ST_BACKWARD;
}

// Undoes the choice made by GetStepDirection: travelling at 70 degrees with a left step needs the
// body at -20. That lies at most 45 degrees from the end heading, and the last step makes up the
// difference.
float ShortRangeMotionPlanning::GetStepOrientation(float travelHeading, STEP_TYPE step) {
  float heading = travelHeading;
  switch (step) {
    case ST_SIDE_LEFT: heading -= UTIL::kPi / 2.0f; break;
    case ST_SIDE_RIGHT: heading += UTIL::kPi / 2.0f; break;
    case ST_BACKWARD: heading += UTIL::kPi; break;
    default: break;
  }
  return UTIL::ForceOrientationWithinRangeRadians(heading);
}

CORE_POSE ShortRangeMotionPlanning::Classify(uint32_t corePose, CORE_POSE none) {
  for (CORE_POSE poseClass : {CP_STAND_HIGH, CP_STAND_LOW, CP_MOVING}) {
    if (LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, poseClass)) return poseClass;
  }
  return none;
}

void ShortRangeMotionPlanning::Append(ShortRangeTask* task) {
  if (task == nullptr || m_tasks.push_back(task)) return;
  SysPrintMsg("Locomotion: a short move holds at most %d clip tasks; the rest are left out\n", kMaxTasks);
  delete task;
}

void ShortRangeMotionPlanning::Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles,
                                    const EndWayPoint& end, SoldierAnimationController& controller) {
  MotionPlanning::Init(agent, start, middles, end, controller);
  m_pathLength = ProcessPath(start, middles, end);

  // Defaults for a start with no stance: the path's first heading and the low standing pose. The
  // way point overrides them or, failing that, the stance carried over in the controller.
  float startHeading = GetStartPathOrientation();
  uint32_t startPose = kStandLowCorePose;
  LocomotionPersistantInfo& carried = controller.GetLocomotionPersistantInfo();
  if (start.IsOrientationAndCorePoseSpecified()) {
    startHeading = start.GetOrientation();
    startPose = start.GetCorePose();
  } else if (carried.IsInfoValid()) {
    AIM_DIRECTION aim = AD_NONE;
    carried.GetInfo(startHeading, startPose, aim);
  }
  float endHeading = GetEndPathOrientation();
  uint32_t endPose = kStandLowCorePose;
  if (end.IsOrientationAndCorePoseSpecified()) {
    endHeading = end.GetOrientation();
    endPose = end.GetCorePose();
  } else {
    carried.SetInfo(endHeading, endPose, AD_NONE);
  }
  m_endHeading = endHeading;
  m_endPose = endPose;
  // An unknown start pose must stay recognisable, because QueueSteps changes it through the
  // animation graph; an unknown end pose simply uses the high standing clips.
  const CORE_POSE startClass = Classify(startPose, CP_OTHER);
  const CORE_POSE endClass = Classify(endPose, CP_STAND_HIGH);
  // The queue's clip tasks are made on the soldier's choreographer.
  ORVO::Anim::Pose::Choreographer& choreographer = controller.GetChoreographer();
  choreographer.StartUse();
  if (startClass == CP_MOVING || endClass == CP_MOVING) {
    Append(new ShortRangeBlend(startClass, endClass, start.Position(), startHeading, end.Position(), endHeading));
  } else {
    QueueSteps(startClass, endClass, start.Position(), startHeading, end.Position(), endHeading, controller);
  }
  choreographer.StopUse();
  m_current = 0;
}

void ShortRangeMotionPlanning::QueueSteps(CORE_POSE startClass, CORE_POSE endClass, const CVector3& from,
                                          float startHeading, const CVector3& to, float endHeading,
                                          SoldierAnimationController& controller) {
  CVector3 delta = to - from;
  delta.z = 0.0f;
  float dist = delta.Length();
  // An overflowing or NaN distance becomes infinity, which makes the count below non-finite and so
  // ends in no steps.
  if (!std::isfinite(dist)) dist = INFINITY;
  const CVector3 dir = dist > 0.0f && std::isfinite(dist) ? delta * (1.0f / dist) : CVector3(0.0f, 0.0f, 0.0f);
  // Without a direction the end heading stands in for it, so the step type is forward and the turn
  // goes straight to the end heading.
  const float travel = dist < kStillDistance ? endHeading : UTIL::HeadingOf(Ground(dir));

  const STEP_TYPE stepType = GetStepDirection(travel, endHeading);
  const LocomotionData* stepClip = LocomotionBank::GetInstance().SearchStepData(stepType, endClass);
  const float stepLength = stepClip != nullptr ? stepClip->GetLegLength(true) : 0.0f;
  int steps = 0;
  // Rounds to the nearest whole number of steps: 1.3 units at 0.5 a step gives 2.6, so 3 steps of
  // about 0.433 each. Less than half a step gives none.
  const float count = stepLength > 0.0f ? std::trunc(dist / stepLength + 0.5f) : 0.0f;
  if (stepLength > 0.0f && std::isfinite(count)) {
    // Compared as float before the cast, because converting a float beyond the int range is
    // undefined.
    steps = count > kMaxSteps ? kMaxSteps : static_cast<int>(count);
    if (count > kMaxSteps) SysPrintMsg("Locomotion: a short move of %g units is cut to %d steps\n", static_cast<double>(dist), kMaxSteps);
  } else if (dist > 0.0f) {
    SysPrintMsg("Locomotion: no usable step (length %g) for a short move of %g units; the soldier does not step\n",
                static_cast<double>(stepLength), static_cast<double>(dist));
  }
  const float stepDistance = steps > 0 ? dist / static_cast<float>(steps) : 0.0f;

  const float body = GetStepOrientation(travel, stepType);
  const float turn = UTIL::ChangeBetween(startHeading, body);
  // A turn of 100 degrees gives 2 pieces of 50; one of 20 degrees rounds to none and the steps
  // start from the old heading. A half turn gives 4, which is kMaxTurns.
  const int turns = static_cast<int>(std::trunc(std::fabs(turn) / kTurnPiece + 0.5f));
  const float piece = turns > 0 ? std::fabs(turn) / static_cast<float>(turns) : 0.0f;
  const STEP_TYPE turnType = turn >= 0.0f ? ST_TURN_LEFT : ST_TURN_RIGHT;

  const bool changesPose = startClass != endClass && turns + steps > 0;
  if (changesPose && startClass == CP_OTHER) {
    // No step clip starts in that pose: the animation graph's task changes it first,
    // the choreographer's root motion moving the soldier meanwhile.
    controller.GetChoreographer().AddTask(kPoseChangeState, kPoseChangeSubstate,
                                          static_cast<ORVO::Reflex::IReflexObserver*>(nullptr), kPoseChangeBlend);
    controller.SetRootMotionDuringLocomotion(true);
    m_waitingForPoseChange = true;
  }
  // The first clip blends out of the start pose only when that pose has a locomotion class to take
  // a clip from.
  bool first = changesPose && startClass != CP_OTHER;
  float heading = startHeading;
  for (int i = 0; i < turns; ++i) {
    const float next = i == turns - 1 ? body : heading + (turnType == ST_TURN_LEFT ? piece : -piece);
    Append(Playable(new ShortRangeTurn(turnType, endClass, from, heading, from, next, first, startClass)));
    first = false;
    heading = next;
  }
  CVector3 position = from;
  for (int i = 0; i < steps; ++i) {
    const bool last = i == steps - 1;
    // The last step ends exactly at the target, height included; the earlier ones keep the
    // starting height because dir is flat.
    const CVector3 next = last ? to : position + dir * stepDistance;
    const float nextHeading = last ? endHeading : heading;
    Append(Playable(new ShortRangeStep(stepType, endClass, position, heading, next, nextHeading, first, startClass)));
    first = false;
    position = next;
    heading = nextHeading;
  }
}

bool ShortRangeMotionPlanning::Execute(float seconds, SoldierAnimationController& controller) {
  if (m_current >= m_tasks.size()) return true;
  // Only the core-pose change this planner started is waited for: the soldier's own
  // looping task is busy for ever.
  if (m_waitingForPoseChange && controller.GetChoreographer().IsBusy()) return false;
  m_waitingForPoseChange = false;
  // The clips place the soldier from here on, so the root motion allowed during the pose change is
  // switched off.
  controller.SetRootMotionDuringLocomotion(false);
  controller.SetLocomotionDrivesPosition(true);
  // Filled with the current placement first, because a task can end without writing it, as a blend
  // over too short a distance does.
  CVector3 position(0.0f, 0.0f, 0.0f);
  controller.GetPosition(position);
  float heading = controller.GetOrientation();
  ORVO::Character::Skeleton* skeleton = controller.GetSkeleton();
  float dt = seconds;
  // A task that finishes lets the next one run in the same call, and the placement written last is
  // the one kept.
  controller.GetChoreographer().StartUse();
  while (m_current < m_tasks.size() && m_tasks[m_current]->Execute(dt, position, heading, skeleton)) ++m_current;
  controller.GetChoreographer().StopUse();
  controller.SetNpcPositionOrientation(position, heading);
  const bool finished = m_current >= m_tasks.size();
  // The move is over: the next one starts from the stance it ended in, not from the
  // stance a stationary animation left before it.
  if (finished) controller.GetLocomotionPersistantInfo().SetInfo(m_endHeading, m_endPose, AD_NONE);
  return finished;
}
