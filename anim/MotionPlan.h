#pragma once
// Which clips of the locomotion bank the high-resolution planner plays along a path,
// and where: key clips at the path nodes (an entry or linear start turn at the first,
// pivot turns at sharp corners taken at a run, an exit or linear end turn at the last),
// those that do not fit dropped, the stretches between them filled with whole gait
// steps scaled to fit exactly, and the whole turned into animation tasks: one per key
// clip, one per pair of steps (a gait cycle), one per unpaired step (a phase-adjust
// clip). Distances are world units along the path. Main thread only.

#include "anim/LocomotionTypes.h"
#include "anim/SpeedRepresentation.h"
#include "core/ClassAllocation.h"
#include "core/FixedList.h"
#include "core/MathFun.h"

class EndWayPoint;
class PathRepresentation;
class StartWayPoint;
class TaskList;

// One planned clip: a key clip at a node, or a gait step (node -1).
struct MotionSubPlan {
  CORE_CLASS_ALLOCATION(0)

 public:
  // An entry, exit or gait step: the lead-in and lead-out from the clip it will play.
  MotionSubPlan(int node, LOCOMOTION::LOCOMOTION_TYPE type, LOCOMOTION::MOTION_SPEED gait,
                LOCOMOTION::CORE_POSE pose);
  // A turn.
  MotionSubPlan(int node, LOCOMOTION::LOCOMOTION_TYPE type, LOCOMOTION::MOTION_SPEED gait,
                LOCOMOTION::TURN_DIRECTION direction, LOCOMOTION::TURN_ANGLE angle, float amount,
                LOCOMOTION::CORE_POSE pose);
  bool IsStep() const { return node < 0; }

  int node;
  LOCOMOTION::LOCOMOTION_TYPE type;
  LOCOMOTION::MOTION_SPEED gait;
  LOCOMOTION::TURN_DIRECTION direction = LOCOMOTION::TD_LEFT;
  LOCOMOTION::TURN_ANGLE angle = LOCOMOTION::TA_QUARTER;
  float amount = 0.0f;  // radians, not negative
  LOCOMOTION::CORE_POSE pose;
  float lengthBefore = 0.0f;
  float lengthAfter = 0.0f;
  float stepLength = 0.0f;
  float startDistance = 0.0f;
  float endDistance = 0.0f;
  bool foot = false;  // the step begins a gait cycle
};

// A path's planned clips in order; at most one key clip a node.
using SubPlanList = FixedList<MotionSubPlan*, kMaxPlannedClips>;
using KeyPlanList = FixedList<MotionSubPlan*, kMaxWayPoints>;
using NodeList = FixedList<int, kMaxWayPoints>;

// The display text of a clip type ("" for a value without one).
const char* ConvertLocomotionTypeToString(LOCOMOTION::LOCOMOTION_TYPE type);

// Adds a step to the bucket whose steps fill it least (the earlier on a tie); the
// step's length out. Null without buckets.
SpeedBucket* AddStepToMostWorthyBucket(SpeedBucketList& buckets, float& length);

class MotionPlan {
 public:
  // The share of a key clip's lead-in or lead-out that must fit.
  static constexpr float kFitShare = 0.7f;
  // Corners sharper than this (45 degrees) get a turn clip; turns past 135 are half turns.
  static constexpr float kTurnThreshold = kestrel::core::kQuarterPi;
  static constexpr float kHalfTurnThreshold = 3.0f * kestrel::core::kQuarterPi;
  // The most steps one stretch takes.
  static constexpr int kMaxSteps = 4096;

  MotionPlan() = default;
  MotionPlan(const MotionPlan&) = delete;
  MotionPlan& operator=(const MotionPlan&) = delete;
  ~MotionPlan();

  // The class of an end's core pose: moving unless the way point gives one, else the
  // first class (moving, high, low) that takes it, moving for none.
  static LOCOMOTION::CORE_POSE EndClass(bool given, uint32_t corePose);
  // The key clips at the path's nodes.
  void DetermineTurnsEntriesAndExits(PathRepresentation& path, const SpeedRepresentation& speeds,
                                     const StartWayPoint& start, const EndWayPoint& end);
  void RemoveUnachieveableTurns(const PathRepresentation& path);
  // The key clips' nodes that the path keeps unsmoothed (all but entries and exits).
  NodeList LockedNodes() const;
  void DetermineFootSteps(const SpeedRepresentation& speeds, const PathRepresentation& path);
  // One stretch of the span between the key clips before and after (either may be
  // null): its steps appended to out. Steps past out's capacity are left out, with a
  // message.
  void SolveBuckets(float span, SpeedBucketList& buckets, MotionSubPlan* before, MotionSubPlan* after,
                    SubPlanList& out);
  // Without a clip for an unpaired step of a gait, each bucket of that gait takes an
  // even number of steps (one more or one fewer, whichever fits the span better), so
  // that whole gait cycles fill it; the unfilled remainder and the scale out.
  static void PairStepsWithoutPhaseAdjust(float span, SpeedBucketList& buckets, bool before, bool after,
                                          float& remaining, float& ratio);
  void FillInStartAndEndPathDistances();
  void AssignLeftAndRightFootToPlans();
  // The animation tasks; a clip the bank lacks gets no task, nor one past the list's
  // capacity (with a message).
  void GenerateAnimTaskList(TaskList& tasks) const;

  // A key clip; one past the list's capacity is dropped.
  void Add(MotionSubPlan* plan);
  const SubPlanList& Plans() const { return m_plans; }

 private:
  void Erase(size_t index);
  void SolveStretch(int fromNode, int toNode, MotionSubPlan* before, MotionSubPlan* after,
                    const SpeedRepresentation& speeds, const PathRepresentation& path,
                    SubPlanList& out);

  SubPlanList m_plans;  // owned
};
