#pragma once
// One entry of the high-resolution planner's task list: one analysed clip played along
// one stretch of the smoothed path, at the rate that moves the soldier at the speed
// profile's speed. Where the clip's root has got to in the clip's normalised space is
// placed onto the path through the task's frame: straight, or a pivot turn's frame
// that switches from the incoming to the outgoing leg at the pivot. Distances are world
// units along the path; times seconds. Main thread only.

#include "anim/LocomotionTypes.h"
#include "anim/MotionPlanning.h"
#include "anim/Task.h"
#include "core/CVector2.h"
#include "core/CVector3.h"
#include "core/ClassAllocation.h"
#include "core/FixedList.h"
#include "core/MathFun.h"

namespace ORVO::Character {
class Skeleton;
}
class AimAnimController;
class EndWayPoint;
class LocomotionData;
class LocomotionPlayBack;
class PathRepresentation;
class SpeedRepresentation;
class StartWayPoint;

namespace LOCOMOTION {
enum ANIM_FRAME_X_TYPE : int32_t { FRAME_X_STRAIGHT = 0, FRAME_X_RIGHT_TURN = 1, FRAME_X_LEFT_TURN = 2 };
}

// A 2D affine frame: a point (a, b) maps to origin + a axisA + b axisB.
struct PathMatrix {
  CVector2 axisA{0.0f, 0.0f};
  CVector2 axisB{0.0f, 0.0f};
  CVector2 origin{0.0f, 0.0f};
};

class AnimTask {
  CORE_CLASS_ALLOCATION(0)

 public:
  // A stretch this much longer than planned counts as planned (the sums of lengths
  // that fill a path round off).
  static constexpr float kStretchRoundOff = 0.001f;

  AnimTask(float startDistance, float length) : m_start(startDistance), m_length(length) {}
  ~AnimTask();
  AnimTask(const AnimTask&) = delete;
  AnimTask& operator=(const AnimTask&) = delete;

  void SetFrameType(LOCOMOTION::ANIM_FRAME_X_TYPE type) { m_frameType = type; }
  void SetXAxisLegLength(float length) { m_xAxisLegLength = length; }
  void SetXYAxisAngle(float angle) { m_axisAngle = angle; }
  // The clip and its playback (made under the current choreographer). False when the
  // playback cannot be made.
  bool SetAnimation(const LocomotionData* clip);

  // The task frame at a distance x into the task.
  void GetTaskToPathMatrix(float x, PathMatrix& out) const;

  struct Frame {
    float* dt;                     // in: the time left of the frame; out: what the next task gets
    ORVO::Character::Skeleton* skeleton;
    const PathRepresentation* path;
    const StartWayPoint* start;
    const EndWayPoint* end;
    AimAnimController* aim;
    const SpeedRepresentation* speeds;
    float* pathDistance;           // out
    float startBlendWeight;
    ORVO::Anim::Pose::TaskPointer* startBlend;
    bool lastTask;
    int reflexType;
    float* reflexTime;             // in and out
    int* poseStatus;               // out
  };
  // One time step: the soldier's position and heading out; true once the task is over.
  bool GetDataFromTicked(const Frame& frame, CVector3& position, float& heading);

  float GetStartDistance() const { return m_start; }
  float GetEndDistance() const { return m_end; }
  // The end of the stretch the task plays over: the next task's start, or the path's
  // end. A stretch longer than the task's planned one (a plan after it whose clip the
  // bank lacks got no task) widens the task's frame by the difference, a turn's
  // lead-out, so that the clip's root lands where the next task takes over.
  void SetEndDistance(float distance);
  float GetLength() const { return m_length; }
  float GetElapsed() const { return m_elapsed; }
  void SetElapsed(float seconds) { m_elapsed = seconds; }
  const LocomotionData* GetClip() const { return m_clip; }
  LOCOMOTION::ANIM_FRAME_X_TYPE GetFrameType() const { return m_frameType; }
  float GetXYAxisAngle() const { return m_axisAngle; }
  float GetXAxisLegLength() const { return m_xAxisLegLength; }
  bool IsSlotZeroPose() const { return m_slotZeroPose; }

 private:
  // The task frame laid on the path where the clip's root has got to: its axes and
  // origin in the world's plane, and the root's place in the clip's normalized space.
  struct PathFrame {
    CVector2 a, b, t;
    float nx, ny;
  };
  // Moves the clip's clock on by the frame's time at the rate the speed profile asks of
  // the clip's gait: the step taken in clip seconds out; true when the clip reached its
  // end (the frame's time left then keeps what the step did not use).
  bool AdvanceClock(const Frame& frame, float duration, float& step);
  // The clip's pose at its clock into the skeleton, with the aim's modifier: the root's
  // position and the clip's heading out.
  void EvaluatePose(const Frame& frame, float step, CVector3& root, float& clipHeading);
  // Where the root has got to along the path (the path distance out) and the task frame
  // there.
  PathFrame PathFrameAt(const Frame& frame, const CVector3& root, float duration) const;
  // The root placed in the world by the task frame.
  CVector3 PlacedRoot(const PathFrame& path, float rootHeight) const;
  // The soldier's heading: the clip's, taken from its space to the frame's.
  float HeadingOnPath(const Frame& frame, const PathFrame& path, float clipHeading) const;

  float m_start;
  float m_end = 0.0f;
  float m_length;
  LOCOMOTION::ANIM_FRAME_X_TYPE m_frameType = LOCOMOTION::FRAME_X_STRAIGHT;
  float m_xAxisLegLength = 1.0f;
  float m_axisAngle = kestrel::core::kHalfPi;
  const LocomotionData* m_clip = nullptr;
  LocomotionPlayBack* m_playback = nullptr;  // owned
  float m_elapsed = 0.0f;
  bool m_slotZeroPose = false;
};

// The planner's tasks in order (owned).
class TaskList {
 public:
  TaskList() = default;
  TaskList(const TaskList&) = delete;
  TaskList& operator=(const TaskList&) = delete;
  ~TaskList();
  using List = FixedList<AnimTask*, kMaxPlannedClips>;
  // False, the task not taken, when the list is full.
  bool AddTask(AnimTask* task);
  List& Tasks() { return m_tasks; }
  const List& Tasks() const { return m_tasks; }

 private:
  List m_tasks;
};
