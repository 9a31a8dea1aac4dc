#pragma once
// The tasks the short-range planner queues: a turn on the spot, one step in one of four
// directions, or a blend into, out of or within the moving core pose. Each plays one
// analysed clip of the locomotion bank and places the soldier from it, optionally
// cross-fading from the same clip in the previous core pose over its length. Times
// are seconds. Main thread only.

#include "anim/LocomotionData.h"
#include "anim/Task.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"

namespace ORVO::Character {
class Skeleton;
}

class ShortRangeTask {
  CORE_CLASS_ALLOCATION(0)

 public:
  ShortRangeTask() = default;
  ShortRangeTask(const ShortRangeTask&) = delete;
  ShortRangeTask& operator=(const ShortRangeTask&) = delete;
  virtual ~ShortRangeTask() = default;
  // One frame: the soldier's position and heading out. True once the task is over; dt
  // then becomes the share of the frame the task used, which the planner hands to the
  // next task.
  virtual bool Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) = 0;

 protected:
  // elapsed += dt; past the duration the task is over (see Execute).
  static bool Advance(float& dt, float duration, float& elapsed);
};

// One clip of the bank and its pose task (aim direction none, the first variant).
struct ShortRangeClip {
  const LocomotionData* clip = nullptr;
  ORVO::Anim::Pose::TaskPointer task;
  void Set(const LocomotionData* data);
  bool IsPlayable() const { return clip != nullptr && static_cast<bool>(task); }
};

// A step or a turn on the spot: the clip of its step type in the core pose it ends
// in, and on the first task after a change of core pose the same clip in the previous
// one to fade from.
class ShortRangeStepBase : public ShortRangeTask {
 public:
  ShortRangeStepBase(LOCOMOTION::STEP_TYPE type, LOCOMOTION::CORE_POSE pose, const CVector3& startPosition,
                     float startHeading, const CVector3& endPosition, float endHeading, bool first,
                     LOCOMOTION::CORE_POSE previousPose);
  bool IsPlayable() const { return m_clip.IsPlayable(); }
  const LocomotionData* GetClip() const { return m_clip.clip; }
  bool FadesFromPreviousPose() const { return m_blendFrom.IsPlayable(); }
  float GetStartHeading() const { return m_startHeading; }
  float GetEndHeading() const { return m_endHeading; }

 protected:
  // Advances, evaluates the clip (faded from the previous pose's) and stores the pose;
  // the clip's root position (scaled by the skeleton) and heading out, and r the
  // progress.
  bool Play(float& dt, ORVO::Character::Skeleton* skeleton, CVector3& root, float& clipHeading, float& r);

  CVector3 m_startPosition;
  float m_startHeading;
  CVector3 m_endPosition;
  float m_endHeading;
  ShortRangeClip m_clip;
  ShortRangeClip m_blendFrom;
  float m_elapsed = 0.0f;
};

class ShortRangeStep : public ShortRangeStepBase {
 public:
  ShortRangeStep(LOCOMOTION::STEP_TYPE type, LOCOMOTION::CORE_POSE pose, const CVector3& startPosition,
                 float startHeading, const CVector3& endPosition, float endHeading, bool first,
                 LOCOMOTION::CORE_POSE previousPose);
  bool Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) override;

 private:
  // The change from the line of travel to the travel the body heading implies for the
  // step type.
  float Offset(float bodyHeading) const;

  LOCOMOTION::STEP_TYPE m_type;
  float m_startOffset = 0.0f;
  float m_endOffset = 0.0f;
};

class ShortRangeTurn : public ShortRangeStepBase {
 public:
  using ShortRangeStepBase::ShortRangeStepBase;
  bool Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) override;
};

// Into, out of or within the moving core pose: the soldier slides from start to end
// under constant acceleration between the start and end speeds while the clip plays.
class ShortRangeBlend : public ShortRangeTask {
 public:
  // The nearest a blend moves at all.
  static constexpr float kMinimumDistance = 0.05f;

  ShortRangeBlend(LOCOMOTION::CORE_POSE startPose, LOCOMOTION::CORE_POSE endPose, const CVector3& startPosition,
                  float startHeading, const CVector3& endPosition, float endHeading);
  bool Execute(float& dt, CVector3& position, float& heading, ORVO::Character::Skeleton* skeleton) override;

  float GetDistance() const { return m_distance; }
  float GetAcceleration() const { return m_acceleration; }
  float GetDuration() const { return m_duration; }
  float GetStartSpeed() const { return m_startSpeed; }
  const LocomotionData* GetClip() const { return m_clip.clip; }

 private:
  CVector3 m_startPosition;
  float m_startHeading;
  CVector3 m_endPosition;
  float m_endHeading;
  ShortRangeClip m_clip;
  float m_elapsed = 0.0f;
  float m_distance = 0.0f;
  float m_acceleration = 0.0f;
  float m_duration = 0.0f;
  float m_startSpeed = 0.0f;
};
