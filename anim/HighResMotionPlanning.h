#pragma once
// The planner for full-detail soldiers on real paths. At initialisation it turns the
// way points into a smoothed ground path, a speed profile, a motion plan of entry,
// exit, turn and gait-cycle clips fitted to the path, and a list of tasks placing each
// clip's root motion on the path; each frame it plays the tasks, drives the aim
// direction (honouring the first and last clips' aim requirements), blends in from a
// frozen pose when the soldier starts from a core pose of no locomotion class, overlays
// the hit reaction when he is hit, and checks each step with object avoidance, asking
// for a new path when the way is blocked. Times are seconds. Main thread only.

#include <memory>

#include "anim/AimAnimController.h"
#include "anim/AnimTask.h"
#include "anim/MotionPlan.h"
#include "anim/MotionPlanning.h"
#include "anim/ObjectAvoidanceMovementStrategy.h"
#include "anim/PathRepresentation.h"
#include "anim/SpeedRepresentation.h"
#include "core/ClassAllocation.h"

class HighResMotionPlanning : public MotionPlanning {
  CORE_CLASS_ALLOCATION(0)

 public:
  static constexpr float kStartBlendTime = 0.25f;
  static constexpr float kAvoidanceInterval = 0.25f;
  // The share of a second's travel at the path's end speed that aim changes lead by.
  static constexpr float kAimLead = 0.25f;
  // The team whose soldiers never consult avoidance.
  static constexpr int32_t kTeamWithoutAvoidance = 2;

  HighResMotionPlanning();
  ~HighResMotionPlanning() override;

  void Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles, const EndWayPoint& end,
            SoldierAnimationController& controller) override;
  bool Execute(float seconds, SoldierAnimationController& controller) override;
  void SetHaveATarget(bool haveTarget) override { m_aim.SetHaveATarget(haveTarget); }
  void SetTargetLocation(const CVector3& target) override { m_aim.SetTargetLocation(target); }
  bool IsRepathNeeded(RepathInfo& info) const override;
  bool CanHandleHitReactions() const override { return true; }
  bool LastPoseCanBeRagdolled() const override { return m_lastPoseCanRagdoll; }
  uint32_t GetAnimPackage() const override;
  uint32_t GetAnimState() const override;

  // The class of a core-pose value: moving, high standing, low standing, else other.
  static LOCOMOTION::CORE_POSE ConvertCorePoseCRCToEnumCorePose(uint32_t corePose);

  struct AimConstraint {
    bool set = false;
    LOCOMOTION::AIM_DIRECTION aim = LOCOMOTION::AD_NONE;
    float distance = 0.0f;
  };
  void SetupStartAndEndAimDirectionConstraints();

  const PathRepresentation& GetPath() const { return m_path; }
  const SpeedRepresentation& GetSpeeds() const { return m_speeds; }
  const MotionPlan& GetPlan() const { return m_plan; }
  const TaskList& GetTaskList() const { return m_tasks; }
  const AimAnimController& GetAimController() const { return m_aim; }
  const AimConstraint& GetStartAimConstraint() const { return m_startAim; }
  const AimConstraint& GetEndAimConstraint() const { return m_endAim; }
  const AimConstraint& GetSecondEndAimConstraint() const { return m_secondEndAim; }
  float GetPathDistance() const { return m_pathDistance; }
  bool HasStartBlend() const { return static_cast<bool>(m_startBlend); }
  bool IsHitReactionActive() const { return m_hitReactionActive; }
  bool IsAvoidanceBlocked() const { return m_avoidanceBlocked; }

 private:
  void ApplyAimConstraints();
  void CheckForHit();
  // Plays the current task (and the next ones the frame reaches); true when the plan
  // is done.
  bool Play(float seconds, SoldierAnimationController& controller, CVector3& position, float& heading);
  // Moves the soldier unless avoidance blocks the step.
  void Place(float seconds, SoldierAnimationController& controller, const CVector3& position, float heading);

  StartWayPoint m_start{CVector3(0.0f, 0.0f, 0.0f)};
  EndWayPoint m_end{CVector3(0.0f, 0.0f, 0.0f)};
  PathRepresentation m_path;
  SpeedRepresentation m_speeds;
  MotionPlan m_plan;
  TaskList m_tasks;
  size_t m_current = 0;
  float m_pathDistance = 0.0f;
  AimAnimController m_aim;
  AimConstraint m_startAim;
  AimConstraint m_endAim;
  AimConstraint m_secondEndAim;
  ORVO::Anim::Pose::TaskPointer m_startBlend;
  float m_startBlendLeft = 0.0f;
  AI::ObjectAvoidance::WeightEdgeTracingStrategy m_avoidance{kAvoidanceInterval};
  bool m_avoidanceBlocked = false;
  RepathInfo m_repath;
  bool m_hitReactionActive = false;
  float m_hitReactionTime = 0.0f;
  bool m_lastPoseCanRagdoll = false;
};
