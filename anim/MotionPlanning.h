#pragma once
// The locomotion planners ("solvers"): each is initialised once with a path of way
// points (anim/LocomotionWayPoints.h) and then executed every frame until the
// movement is done; the AI's locomotion action owns and deletes it. Times are in
// seconds. LocomotionPersistantInfo carries a soldier's heading, core pose and aim
// direction from one solver to the next. Main thread only.

#include <cstdint>

#include "anim/LocomotionTypes.h"
#include "anim/LocomotionWayPoints.h"
#include "core/CVector3.h"

class SoldierAI;
class SoldierAnimationController;
struct RepathInfo;

class MotionPlanning {
 public:
  MotionPlanning() = default;
  MotionPlanning(const MotionPlanning&) = delete;
  MotionPlanning& operator=(const MotionPlanning&) = delete;
  virtual ~MotionPlanning() = default;

  // Stores the agent (not owned); solvers build their plan from the way points.
  virtual void Init(SoldierAI* agent, const StartWayPoint& start, const MiddleWayPointList& middles,
                    const EndWayPoint& end, SoldierAnimationController& controller);
  // One frame; true once the movement is finished.
  virtual bool Execute(float seconds, SoldierAnimationController& controller) = 0;
  virtual void SetHaveATarget(bool) {}
  virtual void SetTargetLocation(const CVector3&) {}
  // Whether the solver wants a new path; the base never does.
  virtual bool IsRepathNeeded(RepathInfo&) const { return false; }
  virtual bool CanHandleHitReactions() const = 0;
  virtual bool LastPoseCanBeRagdolled() const = 0;
  // The animation package (state id) and clip (substate id) the solver plays.
  virtual uint32_t GetAnimPackage() const = 0;
  virtual uint32_t GetAnimState() const = 0;

  SoldierAI* GetAgent() const { return m_agent; }

 private:
  SoldierAI* m_agent = nullptr;
};

// What one solver leaves for the next: the soldier's heading (radians), core pose
// value and aim direction.
class LocomotionPersistantInfo {
 public:
  void SetInfo(float heading, uint32_t corePose, LOCOMOTION::AIM_DIRECTION aim) {
    m_heading = heading;
    m_corePose = corePose;
    m_aim = aim;
    m_valid = true;
  }
  // Copies the stored values, valid or not.
  void GetInfo(float& heading, uint32_t& corePose, LOCOMOTION::AIM_DIRECTION& aim) const {
    heading = m_heading;
    corePose = m_corePose;
    aim = m_aim;
  }
  bool IsInfoValid() const { return m_valid; }

 private:
  float m_heading = 0.0f;
  uint32_t m_corePose = 0;
  LOCOMOTION::AIM_DIRECTION m_aim = LOCOMOTION::AD_NONE;
  bool m_valid = false;
};
