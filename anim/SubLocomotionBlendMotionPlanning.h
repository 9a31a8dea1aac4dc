#pragma once
// The planner for arrivals in a core pose no locomotion clip reaches (crouching,
// kneeling): over one short span it slides the soldier from the start to the end
// point and plays the motion graph's transition clip from his current core pose into
// the asked one (0.5 seconds without one). Without interpolation he stays at the start
// until half the span is gone and then stands at the end. Times are seconds. Main
// thread only.

#include "anim/MotionPlanning.h"
#include "core/ClassAllocation.h"

class LowResLocomotionPlayBack;

class SubLocomotionBlendMotionPlanning : public MotionPlanning {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr float kSpanWithoutTransition = 0.5f;

  explicit SubLocomotionBlendMotionPlanning(bool interpolate) : m_interpolate(interpolate) {}
  ~SubLocomotionBlendMotionPlanning() override;

  void Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end,
            SoldierAnimationController& controller) override;
  bool Execute(float seconds, SoldierAnimationController& controller) override;
  bool CanHandleHitReactions() const override { return false; }
  bool LastPoseCanBeRagdolled() const override { return false; }
  uint32_t GetAnimPackage() const override { return 0; }
  uint32_t GetAnimState() const override { return 0; }

  const LowResLocomotionPlayBack* GetPlayback() const { return m_playback; }
  float GetTotalTime() const { return m_total; }

 private:
  bool m_interpolate;
  CVector3 m_start{0.0f, 0.0f, 0.0f};
  CVector3 m_end{0.0f, 0.0f, 0.0f};
  float m_startHeading = 0.0f;
  float m_endHeading = 0.0f;
  LowResLocomotionPlayBack* m_playback = nullptr;  // owned
  float m_left = 0.0f;
  float m_total = 0.0f;
};
