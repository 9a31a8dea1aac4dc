#pragma once
// The locomotion planners ("solvers"): each is initialised once with a path of way
// points (anim/LocomotionWayPoints.h) and then executed every frame until the
// movement is done; the AI's locomotion action owns and deletes it. Times are in
// seconds. Main thread only.

#include <cstdint>

#include "anim/LocomotionWayPoints.h"
#include "core/CVector3.h"
#include "core/MathFun.h"

class ILocomotionAgent;
class SoldierAnimationController;
struct RepathInfo;

class MotionPlanning {
 public:
  MotionPlanning() = default;
  MotionPlanning(const MotionPlanning&) = delete;
  MotionPlanning& operator=(const MotionPlanning&) = delete;
  virtual ~MotionPlanning() = default;

  // Stores the agent (not owned); solvers build their plan from the way points.
  virtual void Init(ILocomotionAgent* agent, const StartWayPoint& start, const MiddleWayPointList& middles,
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

  ILocomotionAgent* GetAgent() const { return m_agent; }

  // The solver for a path (the caller owns it and calls its Init with the same path;
  // null without memory): the low-detail planner below full AI detail; the blend into
  // a core pose no locomotion class holds; otherwise the high-resolution planner for a
  // real path and the short-range one for a small move or a small turn.
  static MotionPlanning* ChooseSolver(bool fullResolution, const StartWayPoint& start,
                                      const MiddleWayPointList& middles, const EndWayPoint& end);
  // The shortest path the high-resolution planner takes; in slow steps, the shortest it
  // takes when the soldier neither moves nor turns much.
  static constexpr float kShortestPath = 0.05f;
  static constexpr float kShortestPathInSteps = 1.5f;
  static constexpr float kSmallTurn = kestrel::core::kQuarterPi;

 private:
  ILocomotionAgent* m_agent = nullptr;
};
