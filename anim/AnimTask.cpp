/*
 * Plays one planned clip along its stretch of the path, one time step per call. GetDataFromTicked
 * advances the clip's clock at a rate taken from the speed profile, evaluates the pose there, lays
 * the task frame on the path and places the root and heading with it; each stage uses results of
 * earlier ones, so the order matters. Ticking needs SetAnimation to have returned true and
 * SetEndDistance to have set the stretch.
 */
#include "anim/AnimTask.h"

#include <algorithm>
#include <cmath>

#include "anim/AimAnimController.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/LocomotionPlayBack.h"
#include "anim/MotionPlanning.h"
#include "anim/PathRepresentation.h"
#include "anim/Skeleton.h"
#include "anim/SpeedRepresentation.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace {

using namespace LOCOMOTION;

CVector2 Combine(float a, const CVector2& first, float b, const CVector2& second) {
  return CVector2(a * first.x + b * second.x, a * first.y + b * second.y);
}

}  // namespace

AnimTask::~AnimTask() { delete m_playback; }

TaskList::~TaskList() {
  for (AnimTask* task : m_tasks) delete task;
}

bool TaskList::AddTask(AnimTask* task) {
  if (m_tasks.push_back(task)) return true;
  PRINT_string(PRINT_CHANNEL_ALERT, "TaskList: a plan of more than %d animation tasks is cut\n",
               static_cast<int>(m_tasks.capacity()));
  return false;
}

// A null clip empties the task and returns false. A clip whose playback is not playable stays set,
// so the caller has to act on the result.
bool AnimTask::SetAnimation(const LocomotionData* clip) {
  m_clip = clip;
  delete m_playback;
  m_playback = clip != nullptr ? new LocomotionPlayBack(*clip) : nullptr;
  return m_playback != nullptr && m_playback->IsPlayable();
}

void AnimTask::SetEndDistance(float distance) {
  m_end = distance;
  const bool turn = m_frameType != FRAME_X_STRAIGHT;
  const float planned = m_length + (turn ? m_xAxisLegLength : 0.0f);
  const float uncovered = (m_end - m_start) - planned;
  // A stretch shorter than planned leaves the frame alone. A straight task with start 2, end 7 and
  // length 4 has 1 uncovered, so its length becomes 5, and a second call with 7 changes nothing.
  if (!(uncovered > kStretchRoundOff)) return;
  if (turn) {
    m_xAxisLegLength += uncovered;
  } else {
    m_length += uncovered;
  }
}

void AnimTask::GetTaskToPathMatrix(float x, PathMatrix& out) const {
  const float s = std::sin(m_axisAngle);
  const float c = std::cos(m_axisAngle);
  // Before the pivot the origin lies m_length - x ahead: length 3 at x = 1 puts it 2 ahead. Past
  // the pivot the path follows the outgoing leg, so the origin falls behind and the axes are
  // restated to keep their direction in the world.
  if (m_frameType == FRAME_X_STRAIGHT || x < m_length) {
    out.axisA = CVector2(s, c);
    out.axisB = CVector2(0.0f, 1.0f);
    out.origin = CVector2(0.0f, m_length - x);
  } else if (m_frameType == FRAME_X_RIGHT_TURN) {
    out.axisA = CVector2(0.0f, 1.0f);
    out.axisB = CVector2(-s, c);
    out.origin = CVector2(0.0f, -(x - m_length));
  } else {
    out.axisA = CVector2(0.0f, -1.0f);
    out.axisB = CVector2(s, -c);
    out.origin = CVector2(0.0f, -(x - m_length));
  }
}

bool AnimTask::GetDataFromTicked(const Frame& frame, CVector3& position, float& heading) {
  const float duration = m_clip->GetDuration();
  float step = 0.0f;
  bool finished = AdvanceClock(frame, duration, step);
  CVector3 root(0.0f, 0.0f, 0.0f);
  float clipHeading = 0.0f;
  EvaluatePose(frame, step, root, clipHeading);
  const PathFrame path = PathFrameAt(frame, root, duration);
  position = PlacedRoot(path, root.z);
  heading = HeadingOnPath(frame, path, clipHeading);
  // The last task ends as soon as another step like this one would reach the end: at 0.97 of 1.0
  // with a step of 0.04 it is over.
  if (frame.lastTask && m_elapsed + step >= duration) finished = true;
  return finished;
}

bool AnimTask::AdvanceClock(const Frame& frame, float duration, float& step) {
  // Rate: the clip's gait speed stretched to the profile's speed here.
  const float progress = m_elapsed / duration;
  const float speed = frame.speeds->GetSpeedFromDistance(m_start + progress * (m_end - m_start));
  const MOTION_SPEED gait = m_clip->GetSpeedType();
  const float gaitSpeed = LocomotionBank::GetInstance().GetMotionSpeed(gait);
  // A walk at gait speed 1.5 under a profile speed of 1.2 plays at 0.8. Other gaits, or a speed of
  // zero, play at 1, so the rate can be divided by below.
  const float rate = (gait == MS_WALK || gait == MS_RUN) && gaitSpeed > 0.0f && speed > 0.0f ? speed / gaitSpeed : 1.0f;
  step = *frame.dt * rate;
  if (frame.reflexType != ReflexReactions::kNoReflex) *frame.reflexTime += step;
  m_elapsed += step;
  if (m_elapsed <= duration) return false;
  // Cuts the step to the part that fitted. With 0.02 left in the clip, 0.05 s at rate 0.8 is a
  // step of 0.04; 0.02 of it is used, which costs 0.025 s and leaves 0.025 s for the next task.
  step -= m_elapsed - duration;
  *frame.dt -= step / rate;
  m_elapsed = duration;
  return true;
}

void AnimTask::EvaluatePose(const Frame& frame, float step, CVector3& root, float& clipHeading) {
  float* pose = ORVO::Character::PoseBuffer::Output();
  int status = ReflexReactions::kOrdinary;
  m_playback->EvalAnimationAbs(m_elapsed, frame.skeleton, pose, root, clipHeading, *frame.aim,
                               frame.startBlendWeight, *frame.startBlend, frame.reflexType, *frame.reflexTime, status);
  *frame.poseStatus = status;
  m_slotZeroPose = status == ReflexReactions::kNotAiming;
  // The modifier works on the pose just evaluated and must come before StorePose, or the skeleton
  // would get the clip without the aim.
  frame.aim->ApplyModifier(step, pose);
  if (frame.skeleton != nullptr) frame.skeleton->StorePose(pose);
}

AnimTask::PathFrame AnimTask::PathFrameAt(const Frame& frame, const CVector3& root, float duration) const {
  // How far through its stretch the clip's root has got.
  CVector3 normalized = root;
  m_clip->RemapPositionToNormalizedSpace(normalized);
  PathFrame path;
  path.nx = normalized.x;
  path.ny = normalized.y;
  float along = m_elapsed / duration;
  if (m_frameType == FRAME_X_STRAIGHT) {
    // A straight clip goes by its root, not its clock: nx counts down to 0, while a start clip's
    // ny counts up to 1. An nx of 0.25 on a stretch of 4 gives x = 3.
    along = std::clamp(m_clip->GetMotionType() == LT_LINEAR_START ? path.ny : 1.0f - path.nx, 0.0f, 1.0f);
  }
  const float x = along * (m_end - m_start);
  const float d = m_start + x;
  *frame.pathDistance = d;
  CVector2 onPath(0.0f, 0.0f);
  frame.path->GetPositionFromDistance(d, onPath);
  const CVector2 forward = UTIL::DirectionOf(frame.path->GetOrientationFromDistance(d));
  const CVector2 right(forward.y, -forward.x);

  PathMatrix task;
  GetTaskToPathMatrix(x, task);
  path.a = Combine(task.axisA.x, right, task.axisA.y, forward);
  path.b = Combine(task.axisB.x, right, task.axisB.y, forward);
  path.t = onPath + Combine(task.origin.x, right, task.origin.y, forward);
  return path;
}

CVector3 AnimTask::PlacedRoot(const PathFrame& path, float rootHeight) const {
  // c1 scales ny and c2 scales nx. On a straight frame of length 4 at x = 1, nx is 0.75: the
  // origin is 3 ahead and 3 is taken off again, so the root lands on the path point.
  CVector2 c1(1.0f, 0.0f), c2(0.0f, -m_length), ct(0.0f, 0.0f);
  if (m_clip->GetMotionType() == LT_LINEAR_START) {
    c1 = CVector2(0.0f, m_length);
    c2 = CVector2(1.0f, 0.0f);
    ct = CVector2(0.0f, -m_length);
  } else if (m_clip->GetMotionType() == LT_LINEAR_END) {
    c1 = CVector2(1.0f, 0.0f);
  } else if (m_frameType == FRAME_X_RIGHT_TURN) {
    c1 = CVector2(m_xAxisLegLength, 0.0f);
  } else if (m_frameType == FRAME_X_LEFT_TURN) {
    c1 = CVector2(-m_xAxisLegLength, 0.0f);
  }
  const CVector2 w1 = Combine(c1.x, path.a, c1.y, path.b);
  const CVector2 w2 = Combine(c2.x, path.a, c2.y, path.b);
  const CVector2 wt = path.t + Combine(ct.x, path.a, ct.y, path.b);
  const CVector2 placed = wt + w1 * path.ny + w2 * path.nx;
  return CVector3(placed.x, placed.y, rootHeight);
}

float AnimTask::HeadingOnPath(const Frame& frame, const PathFrame& path, float clipHeading) const {
  float h1 = UTIL::HeadingOf(path.b);
  float h2 = UTIL::HeadingOf(path.a);
  switch (m_clip->GetMotionType()) {
    case LT_TURN:
      // In a left turn axis A points against the outgoing leg, so half a turn is added to get the
      // leg's heading.
      if (m_frameType == FRAME_X_LEFT_TURN) h2 += UTIL::kPi;
      break;
    case LT_LINEAR_START:
      // A start clip turns from the way point's orientation to the path's direction; an end clip
      // goes the other way round.
      h2 = h1;
      h1 = frame.start->GetOrientation();
      break;
    case LT_LINEAR_END:
      h2 = frame.end->GetOrientation();
      break;
    default:
      break;
  }
  float heading = clipHeading;
  m_clip->RemapOrientationToDestinationSpace(h1, h2, heading);
  return heading;
}
