#pragma once
// The planner for soldiers the AI runs at reduced detail: he moves along his way-point
// polyline at one speed, turns at most 3 pi radians a second towards the next point,
// and the run cycle loops under him at a rate that fits a whole number of cycles to
// the path; his pose is evaluated only while his mesh is drawn at one of the detailed
// levels (0 to 2). Way points within 0.1 of the previous kept one are dropped. Times
// are seconds. Main thread only.

#include "anim/MotionPlanning.h"
#include "core/ClassAllocation.h"
#include "core/MathFun.h"

class LowResLocomotionPlayBack;

class LowResMotionPlanning : public MotionPlanning {
  CORE_CLASS_ALLOCATION(0)

 public:
  // Radians a second.
  static constexpr float kTurnRate = 3.0f * kestrel::core::kPi;
  // Squared ground distance under which a way point repeats the previous one.
  static constexpr float kMinimumSpacingSquared = 0.01f;

  LowResMotionPlanning();
  ~LowResMotionPlanning() override;

  void Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end,
            SoldierAnimationController& controller) override;
  bool Execute(float seconds, SoldierAnimationController& controller) override;
  bool CanHandleHitReactions() const override { return false; }
  bool LastPoseCanBeRagdolled() const override { return false; }
  uint32_t GetAnimPackage() const override { return 0; }
  uint32_t GetAnimState() const override { return 0; }

  // The travel speed: the largest speed the way points give (the default, the run
  // speed, when none gives one), kept between the slow walk and the sprint.
  void DetermineSpeeed(const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end);

  float GetSpeed() const { return m_speed; }
  float GetPlaybackRate() const { return m_playbackRate; }
  int GetRemainingPoints() const { return static_cast<int>(m_points.size() - m_nextPoint); }
  const LowResLocomotionPlayBack* GetPlayback() const { return m_playback; }

 private:
  void StartPlayback(const CVector3& position, SoldierAnimationController& controller);
  // The heading of this frame from the current one towards the target; true when the
  // target is reached.
  static bool Turn(float current, float target, float seconds, float& heading);
  // Moves the position up to the step along the remaining points.
  void Move(float step, CVector3& position);

  CVector3 m_position{0.0f, 0.0f, 0.0f};
  FixedList<CVector3, kMaxWayPoints> m_points;
  size_t m_nextPoint = 0;
  bool m_endHeadingGiven = false;
  float m_endHeading = 0.0f;
  float m_speed = 0.0f;
  float m_playbackRate = 1.0f;
  LowResLocomotionPlayBack* m_playback = nullptr;  // owned
};
