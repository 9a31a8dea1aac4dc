/*
 * Plays the single pieces of a short move, producing a pose and the soldier's position and
 * heading. Steps and turns share Play, which advances the clip, samples pose and root, and fades
 * from the previous pose's clip if there is one; their Execute then remaps the clip-space result
 * onto the piece's own start and end. The blend instead derives its placement from a constant
 * acceleration between two speeds and stretches its clip to fit.
 */
#include "anim/ShortRangeTasks.h"

#include <algorithm>
#include <cmath>

#include "anim/LocomotionBank.h"
#include "anim/LocomotionBlend.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/Skeleton.h"
#include "anim/TaskFactory.h"
#include "anim/data/PoseBuffer.h"

namespace {

using namespace LOCOMOTION;

CVector3 Lerp(const CVector3& a, const CVector3& b, float t) { return a + (b - a) * t; }

float PlanarLength(const CVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float SpeedOf(CORE_POSE pose) {
  return pose == CP_MOVING ? LocomotionBank::GetInstance().GetMotionSpeed(MS_RUN) : 0.0f;
}

// The blend's clip: the entry from the standing pose it starts in, else the exit into
// the one it ends in, else the run cycle.
const LocomotionData* BlendClip(CORE_POSE startPose, CORE_POSE endPose) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  if (startPose == CP_STAND_HIGH || startPose == CP_STAND_LOW) return bank.SearchEntryData(MS_RUN, startPose);
  if (endPose == CP_STAND_HIGH || endPose == CP_STAND_LOW) return bank.SearchExitData(MS_RUN, endPose);
  return bank.SearchForwardMotionData(MS_RUN);
}

}  // namespace

void ShortRangeClip::Set(const LocomotionData* data) {
  clip = data;
  task = ORVO::Anim::Pose::TaskPointer();
  if (data == nullptr) return;
  task = ORVO::Anim::Pose::TaskFactory::CreateTask(LocomotionBank::GetPackageCRC(),
                                                   data->GetControlCRC(AD_NONE, LocomotionData::kFirstVariant));
}

bool ShortRangeTask::Advance(float& dt, float duration, float& elapsed) {
  elapsed += dt;
  if (!(elapsed > duration)) return false;
  dt = std::max(0.0f, dt - (elapsed - duration));
  // Clamped so that elapsed / duration stops at 1 and the last frame lands on the end placement.
  elapsed = duration;
  return true;
}

// Steps and turns -------------------------------------------------------------------

ShortRangeStepBase::ShortRangeStepBase(STEP_TYPE type, CORE_POSE pose, const CVector3& startPosition,
                                       float startHeading, const CVector3& endPosition, float endHeading, bool first,
                                       CORE_POSE previousPose)
    : m_startPosition(startPosition),
      m_startHeading(startHeading),
      m_endPosition(endPosition),
      m_endHeading(endHeading) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  m_clip.Set(bank.SearchStepData(type, pose));
  // Takes the same step type in the pose being left, so that Play can fade between two matching
  // movements.
  if (first) m_blendFrom.Set(bank.SearchStepData(type, previousPose));
}

bool ShortRangeStepBase::Play(float& dt, ORVO::Character::Skeleton* skeleton, CVector3& root, float& clipHeading,
                              float& r) {
  // The clip and its task are used unchecked, so they must exist; QueueSteps discards pieces that
  // are not playable before queueing them.
  const float duration = m_clip.clip->GetDuration();
  const bool finished = Advance(dt, duration, m_elapsed);
  r = m_elapsed / duration;
  float* pose = ORVO::Character::PoseBuffer::Output();
  root = CVector3(0.0f, 0.0f, 0.0f);
  clipHeading = 0.0f;
  m_clip.task->EvalSpecificPose(m_elapsed, m_elapsed, pose, &root, &clipHeading);
  if (m_blendFrom.IsPlayable()) {
    // The old clip is sampled at the same fraction of its own length, keeping both in phase. With
    // a new clip of 0.8, an old one of 1.0 and 0.2 elapsed, r is 0.25, the old clip is read at
    // 0.25 and the factor is 0.75, falling to 0 at the end.
    PerformBlend(m_blendFrom.task, r * m_blendFrom.task->GetAnimDuration(), m_clip.task, m_elapsed, 1.0f - r, skeleton,
                 pose);
  }
  const float scale = skeleton != nullptr ? skeleton->GetScale() : 1.0f;
  // The clip's root is scaled before the callers remap it, so that it fits the skeleton's size; no
  // skeleton counts as scale 1.
  root = root * scale;
  if (skeleton != nullptr) skeleton->StorePose(pose);
  clipHeading = UTIL::ForceOrientationWithinRangeRadians(clipHeading);
  return finished;
}

ShortRangeStep::ShortRangeStep(STEP_TYPE type, CORE_POSE pose, const CVector3& startPosition, float startHeading,
                               const CVector3& endPosition, float endHeading, bool first, CORE_POSE previousPose)
    : ShortRangeStepBase(type, pose, startPosition, startHeading, endPosition, endHeading, first, previousPose),
      m_type(type) {
  m_startOffset = Offset(startHeading);
  m_endOffset = Offset(endHeading);
}

// Gives how far the travel heading implied by the body deviates from the real one. For a left step
// travelling at 70 degrees, a body at -20 implies 70 and gives 0, while a body at 0 implies 90 and
// gives 20.
float ShortRangeStep::Offset(float bodyHeading) const {
  float implied = bodyHeading;
  switch (m_type) {
    case ST_BACKWARD: implied += UTIL::kPi; break;
    case ST_SIDE_LEFT: implied += UTIL::kPi / 2.0f; break;
    case ST_SIDE_RIGHT: implied -= UTIL::kPi / 2.0f; break;
    default: break;
  }
  const float travel = UTIL::HeadingOf(CVector2(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y));
  return UTIL::ChangeBetween(travel, implied);
}

bool ShortRangeStep::Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) {
  CVector3 root;
  float clipHeading = 0.0f;
  float r = 0.0f;
  const bool finished = Play(dt, skeleton, root, clipHeading, r);
  CVector3 dir = m_endPosition - m_startPosition;
  dir.z = 0.0f;
  const float length = PlanarLength(dir);
  if (length > 0.0f) dir *= 1.0f / length;
  const CVector3 side = m_endPosition + CVector3(dir.y, -dir.x, 0.0f);
  m_clip.clip->RemapPositionToDestinationSpace(m_startPosition, m_endPosition, side, root);
  position = root;
  // Shifts from the start offset to the end offset: with 0 and 20 around a travel heading of 70
  // degrees, the result is 80 halfway and 90 at the end.
  const float h = UTIL::ForceOrientationWithinRangeRadians(UTIL::HeadingOf(CVector2(dir.x, dir.y)) +
                                                           m_startOffset * (1.0f - r) + m_endOffset * r);
  heading = clipHeading;
  m_clip.clip->RemapOrientationToDestinationSpace(h, UTIL::ForceOrientationWithinRangeRadians(h - UTIL::kPi / 2.0f),
                                                  heading);
  return finished;
}

bool ShortRangeTurn::Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) {
  CVector3 root;
  float clipHeading = 0.0f;
  float r = 0.0f;
  const bool finished = Play(dt, skeleton, root, clipHeading, r);
  // QueueSteps gives turns equal start and end positions, so there this point stays in place.
  const CVector3 at = Lerp(m_startPosition, m_endPosition, r);
  const CVector2 forward = UTIL::DirectionOf(m_startHeading);
  m_clip.clip->RemapPositionToDestinationSpace(at - CVector3(forward.x, forward.y, 0.0f), at,
                                               at + CVector3(forward.y, -forward.x, 0.0f), root);
  position = root;
  heading = clipHeading;
  // The piece's real headings are passed because pieces vary in size: a 100-degree turn is played
  // as two of 50.
  m_clip.clip->RemapOrientationToDestinationSpace(m_startHeading, m_endHeading, heading);
  return finished;
}

// Blend -----------------------------------------------------------------------------

ShortRangeBlend::ShortRangeBlend(CORE_POSE startPose, CORE_POSE endPose, const CVector3& startPosition,
                                 float startHeading, const CVector3& endPosition, float endHeading)
    : m_startPosition(startPosition),
      m_startHeading(startHeading),
      m_endPosition(endPosition),
      m_endHeading(endHeading) {
  m_clip.Set(BlendClip(startPose, endPose));
  m_startSpeed = SpeedOf(startPose);
  const float endSpeed = SpeedOf(endPose);
  const CVector3 ground(endPosition.x - startPosition.x, endPosition.y - startPosition.y, 0.0f);
  if (ground.LengthSquared() < kMinimumDistance * kMinimumDistance) return;
  m_distance = PlanarLength(ground);
  // Follows from v squared = u squared + 2as: going from speed 0 to 4 over 2 units gives an
  // acceleration of 4 and a duration of 1.
  m_acceleration = (endSpeed * endSpeed - m_startSpeed * m_startSpeed) / (2.0f * m_distance);
  // Equal speeds leave no acceleration to divide by, so distance over speed is used. If both are 0
  // the result is infinite and Execute rejects it.
  m_duration = std::fabs(m_acceleration) <= 0.000001f ? m_distance / m_startSpeed
                                                      : (endSpeed - m_startSpeed) / m_acceleration;
}

bool ShortRangeBlend::Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) {
  // Too short a move, or one the speeds cannot time (no run speed): over at once.
  if (m_distance < kMinimumDistance || !(m_duration > 0.0f) || !std::isfinite(m_duration)) return true;
  const bool finished = Advance(dt, m_duration, m_elapsed);
  const float t = m_elapsed;
  const float r = t / m_duration;
  if (m_clip.IsPlayable()) {
    float* pose = ORVO::Character::PoseBuffer::Output();
    // Spreads the whole clip over the blend: a 1.5 second clip in a 1 second blend is read at 0.75
    // halfway.
    const float clipTime = m_clip.clip->GetDuration() * r;
    m_clip.task->EvalSpecificPose(clipTime, clipTime, pose, nullptr, nullptr);
    if (skeleton != nullptr) skeleton->StorePose(pose);
  }
  heading = UTIL::ForceOrientationWithinRangeRadians(m_startHeading +
                                                     UTIL::ChangeBetween(m_startHeading, m_endHeading) * r);
  // Heading changes evenly with time but position follows the speed: from speed 0 with
  // acceleration 4 over 2 units, 0.5 seconds gives 0.25, a quarter of the way at half the time.
  position = Lerp(m_startPosition, m_endPosition, (m_startSpeed * t + 0.5f * m_acceleration * t * t) / m_distance);
  return finished;
}
