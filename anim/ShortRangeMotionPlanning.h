#pragma once
// The planner for short moves: a few steps, a turn on the spot, or a change between
// the moving and a standing core pose. It cuts the move into a queue of turns of about
// 45 degrees, single steps in one of four directions, or one blend into or out of the
// moving core pose, and plays them one after another, placing the soldier from the
// bank's analysed clips. Times are seconds. Main thread only.


#include "anim/LocomotionTypes.h"
#include "anim/MotionPlanning.h"
#include "anim/SoldierAnimationController.h"
#include "core/ClassAllocation.h"
#include "core/MathFun.h"
#include "core/NameCrc.h"

class ShortRangeTask;

class ShortRangeMotionPlanning : public MotionPlanning {
  CORE_CLASS_ALLOCATION(0)

 public:
  // The turn piece (45 degrees); the animation-graph task that changes a core pose of no
  // locomotion class before the queue plays.
  static constexpr float kTurnPiece = kestrel::core::kQuarterPi;
  static constexpr uint32_t kPoseChangeState = NameCrc("FixedFire");
  static constexpr uint32_t kPoseChangeSubstate = SoldierAnimationController::kStandingAim;
  static constexpr float kPoseChangeBlend = 0.25f;
  // The most steps one short move takes.
  static constexpr int kMaxSteps = 64;
  // The most turn pieces before the steps: a half turn at most.
  static constexpr int kMaxTurns = 4;
  // The most clip tasks one short move queues (a blend alone, or turns then steps).
  static constexpr int kMaxTasks = kMaxTurns + kMaxSteps;
  using Tasks = FixedList<ShortRangeTask*, kMaxTasks>;
  // The core pose taken when neither the way point nor the last solver gives one.
  static constexpr uint32_t kStandLowCorePose = 21;

  ShortRangeMotionPlanning() = default;
  ~ShortRangeMotionPlanning() override;

  void Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end,
            SoldierAnimationController& controller) override;
  bool Execute(float seconds, SoldierAnimationController& controller) override;
  bool CanHandleHitReactions() const override { return false; }
  bool LastPoseCanBeRagdolled() const override { return false; }
  uint32_t GetAnimPackage() const override { return 0; }
  uint32_t GetAnimState() const override { return 0; }

  // The path points (start, middles further than 0 from the last kept point, end) and
  // their 3D length.
  float ProcessPath(const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end);
  float GetStartPathOrientation() const;
  float GetEndPathOrientation() const;
  // The step type for travelling along a heading while facing about the end heading.
  static LOCOMOTION::STEP_TYPE GetStepDirection(float travelHeading, float endHeading);
  // The body heading for travelling along a heading with the step type.
  static float GetStepOrientation(float travelHeading, LOCOMOTION::STEP_TYPE step);

  const Tasks& GetTasks() const { return m_tasks; }
  bool IsWaitingForPoseChange() const { return m_waitingForPoseChange; }
  float GetPathLength() const { return m_pathLength; }

 private:
  // The class of a core pose: high standing, low standing or moving, tested in that
  // order; `none` when it belongs to none.
  static LOCOMOTION::CORE_POSE Classify(uint32_t corePose, LOCOMOTION::CORE_POSE none);
  void QueueSteps(LOCOMOTION::CORE_POSE startClass, LOCOMOTION::CORE_POSE endClass, const CVector3& from,
                  float startHeading, const CVector3& to, float endHeading, SoldierAnimationController& controller);
  void Append(ShortRangeTask* task);

  float m_pathLength = 0.0f;
  FixedList<CVector3, kMaxWayPoints> m_points;
  Tasks m_tasks;  // owned
  size_t m_current = 0;
  bool m_waitingForPoseChange = false;
  // The heading (radians) and core pose the move ends in.
  float m_endHeading = 0.0f;
  uint32_t m_endPose = 0;
};
