#pragma once
// The locomotion planners ("solvers"), as the AI's locomotion action drives them: each
// is initialised once with a path of way points and then executed every frame until
// the movement is done; the action owns and deletes it, and builds a new path and
// planner when the planner asks for a re-plan. Times are in seconds. Main thread only.
//
// The way points: a start, any number of middle points and an end, each with a wanted
// speed; the start and the end may also give a heading (radians,
// anim/LocomotionHeadings.h) and a core pose (the pose value to start from or arrive
// in). Getters return what is stored whether or not its flag is set. The AI owns the
// middle points; planners read them while they initialise and keep nothing of them.
// A path holds at most kMaxWayPoints points, start and end included: room for the
// longest path the AI's path finder gives (its solution slots) with the rig pose the
// walk ends in; the lists live in their owners, so planning takes no memory.
//
// A re-plan (RepathInfo): where the soldier is, the position object avoidance
// proposes, the end of the planned path, his heading and core pose.

#include <cstddef>
#include <cstdint>

#include "core/CVector3.h"
#include "core/FixedList.h"
#include "core/MathFun.h"

// The start or end of a path.
class OrientedWayPoint {
 public:
  explicit OrientedWayPoint(const CVector3& position) : m_position(position) {}

  void GetPosition(CVector3& out) const { out = m_position; }
  const CVector3& Position() const { return m_position; }
  void SetPosition(const CVector3& position) { m_position = position; }
  // Stores the heading wrapped into [0, 2 pi) and the core pose; both count as given.
  void SetOrientationAndCorePose(float heading, uint32_t corePose);
  float GetOrientation() const { return m_heading; }
  uint32_t GetCorePose() const { return m_corePose; }
  void SetSpeed(float speed) {
    m_speed = speed;
    m_speedGiven = true;
  }
  float GetSpeed() const { return m_speed; }
  bool IsOrientationAndCorePoseSpecified() const { return m_orientationGiven; }
  bool IsSpeedSpecified() const { return m_speedGiven; }

 private:
  CVector3 m_position;
  float m_heading = 0.0f;
  uint32_t m_corePose = 0;
  float m_speed = 0.0f;
  bool m_orientationGiven = false;
  bool m_speedGiven = false;
};

class StartWayPoint : public OrientedWayPoint {
 public:
  using OrientedWayPoint::OrientedWayPoint;
};

class EndWayPoint : public OrientedWayPoint {
 public:
  using OrientedWayPoint::OrientedWayPoint;
};

class MiddleWayPoint {
 public:
  MiddleWayPoint() = default;
  explicit MiddleWayPoint(const CVector3& position) : m_position(position) {}

  void GetPosition(CVector3& out) const { out = m_position; }
  const CVector3& Position() const { return m_position; }
  void SetSpeed(float speed) {
    m_speed = speed;
    m_speedGiven = true;
  }
  float GetSpeed() const { return m_speed; }
  bool IsSpeedSpecified() const { return m_speedGiven; }

 private:
  CVector3 m_position{0.0f, 0.0f, 0.0f};
  float m_speed = 0.0f;
  bool m_speedGiven = false;
};

// The most points of a path, start and end included.
inline constexpr std::size_t kMaxWayPoints = 64;
// The middle points of a path in order (not owned).
using MiddleWayPointList = FixedList<MiddleWayPoint*, kMaxWayPoints - 2>;
// The most clips the high-resolution planner lays along one path (key clips and gait
// steps), and so the most animation tasks: a path of about 600 units at a walk.
inline constexpr std::size_t kMaxPlannedClips = 1024;

struct RepathInfo {
  CVector3 currentPosition{0.0f, 0.0f, 0.0f};
  CVector3 outputPosition{0.0f, 0.0f, 0.0f};
  CVector3 endPosition{0.0f, 0.0f, 0.0f};
  float heading = 0.0f;  // radians
  uint32_t corePose = 0;
};

class ILocomotionAgent;
class SoldierAnimationController;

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
