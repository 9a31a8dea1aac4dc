/*
 * Carries an agent from a start to an end way point over a short timed span. Init fixes both
 * points, both headings, the optional clip and the span length; Execute counts that span down and
 * derives position and heading from the share that is over. Init must run before the first
 * Execute.
 */
#include "anim/SubLocomotionBlendMotionPlanning.h"

#include "anim/LocomotionHeadings.h"
#include "anim/LowResLocomotionPlayBack.h"
#include "anim/RTRMotionGraph.h"
#include "anim/SoldierAnimationController.h"

SubLocomotionBlendMotionPlanning::~SubLocomotionBlendMotionPlanning() { delete m_playback; }

void SubLocomotionBlendMotionPlanning::Init(ILocomotionAgent* agent, const StartWayPoint& start,
                                            const MiddleWayPointList& middles, const EndWayPoint& end,
                                            SoldierAnimationController& controller) {
  MotionPlanning::Init(agent, start, middles, end, controller);
  m_start = start.Position();
  m_end = end.Position();
  // The travel direction stands in for the heading at either end that specifies no orientation.
  const float along = UTIL::HeadingOf(CVector2(m_end.x - m_start.x, m_end.y - m_start.y));
  m_startHeading = start.IsOrientationAndCorePoseSpecified() ? start.GetOrientation() : along;
  m_endHeading = end.IsOrientationAndCorePoseSpecified() ? end.GetOrientation() : along;

  const uint32_t current = controller.GetChoreographer().GetCorePose();
  const uint32_t target = end.IsOrientationAndCorePoseSpecified() ? end.GetCorePose() : current;
  RTRMotionGraph::TransitionData transition;
  // A core pose of 0 counts as none: no transition is looked up from or to it.
  if (current != target && current != 0 && target != 0 &&
      RTRMotionGraph::LookUpTransitionToDest(current, target, transition)) {
    m_playback = new LowResLocomotionPlayBack(transition.stateId, transition.substateId, controller);
    if (m_playback != nullptr) m_playback->SetLooping(false);
  }
  m_total = m_playback != nullptr ? m_playback->GetDuration() : kSpanWithoutTransition;
  m_left = m_total;
}

bool SubLocomotionBlendMotionPlanning::Execute(float seconds, SoldierAnimationController& controller) {
  m_left -= seconds;
  bool finished = false;
  // The test is strict: a step that lands exactly on zero shows the end values but returns false,
  // and the next positive step finishes.
  if (m_left < 0.0f) {
    m_left = 0.0f;
    finished = true;
  }
  // A transition of no length is over at once.
  const float progress = m_total > 0.0f ? 1.0f - m_left / m_total : 1.0f;
  CVector3 position = m_start;
  float heading = m_startHeading;
  if (m_interpolate) {
    // With a total of 0.5 and 0.4 left, progress is 0.2: a fifth of the way and of the turn is
    // done.
    position = m_start + (m_end - m_start) * progress;
    heading = UTIL::ForceOrientationWithinRangeRadians(
        m_startHeading + UTIL::ChangeBetween(m_startHeading, m_endHeading) * progress);
    if (m_playback != nullptr) {
      // The root values are passed in but not read afterwards, because the interpolation above
      // already places the agent.
      CVector3 root(0.0f, 0.0f, 0.0f);
      float rootHeading = 0.0f;
      controller.GetChoreographer().StartUse();
      m_playback->EvalAnimation(seconds, controller.GetSkeleton(), root, rootHeading);
      controller.GetChoreographer().StopUse();
    }
  } else if (m_left <= 0.5f * m_total) {
    position = m_end;
    heading = m_endHeading;
  }
  if (finished) {
    position = m_end;
    heading = m_endHeading;
  }
  controller.SetLocomotionDrivesPosition(true);
  controller.SetNpcPositionOrientation(position, heading);
  return finished;
}
