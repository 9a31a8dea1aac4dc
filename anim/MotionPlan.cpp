/*
 * Turns a path and its speeds into a row of clips and then into animation tasks.
 * DetermineTurnsEntriesAndExits adds the key clips, RemoveUnachieveableTurns thins them,
 * DetermineFootSteps rebuilds the list with gait steps between them, and GenerateAnimTaskList
 * reads the result. All of them share m_plans, so they are meant to run in that order. Solving a
 * stretch also rescales the key clips beside it, which is why distances and feet are worked out
 * last.
 */
#include "anim/MotionPlan.h"

#include <cmath>

#include "anim/AnimTask.h"
#include "anim/LocomotionBank.h"
#include "anim/LocomotionData.h"
#include "anim/LocomotionHeadings.h"
#include "anim/MotionPlanning.h"
#include "anim/PathRepresentation.h"
#include "core/Print.h"

namespace {

using namespace LOCOMOTION;

float Leg(const LocomotionData* clip, bool first) { return clip != nullptr ? clip->GetLegLength(first) : 0.0f; }

bool IsStartClip(LOCOMOTION_TYPE type) { return type == LT_LINEAR_START || type == LT_ENTRY; }
bool IsEndClip(LOCOMOTION_TYPE type) { return type == LT_LINEAR_END || type == LT_EXIT; }

// The tiny margin a stretch keeps unfilled.
constexpr float kStretchMargin = 0.00001f;

}  // namespace

// Only the side of the clip that lies on the path gets a length: the lead-out of an entry, the
// lead-in of an exit. A gait step matches neither case, and SolveBuckets sets its stepLength
// afterwards.
MotionSubPlan::MotionSubPlan(int nodeIndex, LOCOMOTION_TYPE clipType, MOTION_SPEED clipGait, CORE_POSE corePose)
    : node(nodeIndex), type(clipType), gait(clipGait), pose(corePose) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  if (type == LT_ENTRY) lengthAfter = Leg(bank.SearchEntryData(gait, pose), false);
  if (type == LT_EXIT) lengthBefore = Leg(bank.SearchExitData(gait, pose), true);
}

MotionSubPlan::MotionSubPlan(int nodeIndex, LOCOMOTION_TYPE clipType, MOTION_SPEED clipGait,
                             TURN_DIRECTION turnDirection, TURN_ANGLE turnAngle, float turnAmount, CORE_POSE corePose)
    : node(nodeIndex),
      type(clipType),
      gait(clipGait),
      direction(turnDirection),
      angle(turnAngle),
      amount(turnAmount),
      pose(corePose) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  if (type == LT_TURN) {
    const LocomotionData* clip = bank.SearchPivotTurnData(gait, direction, angle);
    lengthBefore = Leg(clip, true);
    lengthAfter = Leg(clip, false);
  } else if (type == LT_LINEAR_START) {
    lengthAfter = Leg(bank.SearchLinearEntryTurnData(gait, direction, angle, pose), false);
  } else if (type == LT_LINEAR_END) {
    lengthBefore = Leg(bank.SearchLinearExitTurnData(gait, direction, angle, pose), true);
  }
}

const char* ConvertLocomotionTypeToString(LOCOMOTION_TYPE type) {
  switch (type) {
    case LT_TURN: return "Turn";
    case LT_LINEAR_START: return "LinearStart";
    case LT_LINEAR_END: return "LinearEnd";
    case LT_MOVE: return "Move";
    case LT_MOVE_PHASE_ADJUST: return "MovePhaseAdjust";
    case LT_ENTRY: return "Entry";
    case LT_EXIT: return "Exit";
    default: return "";
  }
}

SpeedBucket* AddStepToMostWorthyBucket(SpeedBucketList& buckets, float& length) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  SpeedBucket* best = nullptr;
  float bestFill = 0.0f;
  for (SpeedBucket& bucket : buckets) {
    // Fill is the share of the bucket's length that its steps cover. With 1 step of 1 unit in a
    // bucket of 2 (0.5) and 1 step of 2 units in a bucket of 6 (0.33), the second gets the step.
    const float fill = static_cast<float>(bucket.stepCount) * bank.GetStepLength(bucket.gait) / bucket.length;
    if (best == nullptr || fill < bestFill) {
      best = &bucket;
      bestFill = fill;
    }
  }
  if (best == nullptr) return nullptr;
  ++best->stepCount;
  length = bank.GetStepLength(best->gait);
  return best;
}

MotionPlan::~MotionPlan() {
  for (MotionSubPlan* plan : m_plans) delete plan;
}

void MotionPlan::Erase(size_t index) {
  delete m_plans[index];
  m_plans.erase(index);
}

// Ownership passes here whatever the outcome: a null plan is ignored, and one the full list
// refuses is deleted at once.
void MotionPlan::Add(MotionSubPlan* plan) {
  if (plan == nullptr) return;
  if (!m_plans.push_back(plan)) delete plan;
}

CORE_POSE MotionPlan::EndClass(bool given, uint32_t corePose) {
  if (!given) return CP_MOVING;
  for (CORE_POSE poseClass : {CP_MOVING, CP_STAND_HIGH, CP_STAND_LOW}) {
    if (LocomotionBank::IsValidLocomotionCorePoseCRC(corePose, poseClass)) return poseClass;
  }
  return CP_MOVING;
}

void MotionPlan::DetermineTurnsEntriesAndExits(PathRepresentation& path, const SpeedRepresentation& speeds,
                                               const StartWayPoint& start, const EndWayPoint& end) {
  const CORE_POSE startClass = EndClass(start.IsOrientationAndCorePoseSpecified(), start.GetCorePose());
  const CORE_POSE endClass = EndClass(end.IsOrientationAndCorePoseSpecified(), end.GetCorePose());
  path.ResetNodeCursor();
  int node = 0;
  bool isStart = false;
  bool isEnd = false;
  float turn = 0.0f;
  while (path.QueryNextNode(node, isStart, isEnd, turn, start, end)) {
    const MOTION_SPEED gait = speeds.GetEnumeratedSpeedFromDistance(path.GetNodeDistance(node));
    const TURN_DIRECTION direction = turn > 0.0f ? TD_LEFT : TD_RIGHT;
    const TURN_ANGLE angle = std::fabs(turn) > kHalfTurnThreshold ? TA_HALF : TA_QUARTER;
    const float amount = std::fabs(turn);
    if (isStart || isEnd) {
      const CORE_POSE poseClass = isStart ? startClass : endClass;
      // A moving end at a run gets no clip for a turn of 45 degrees or less, so plain steps reach
      // the node. A moving end at a walk gets an entry or exit however sharp the turn.
      if (amount > kTurnThreshold && !(gait == MS_WALK && poseClass == CP_MOVING)) {
        Add(new MotionSubPlan(node, isStart ? LT_LINEAR_START : LT_LINEAR_END, gait, direction, angle, amount,
                              poseClass));
      } else if (!(gait == MS_RUN && poseClass == CP_MOVING)) {
        Add(new MotionSubPlan(node, isStart ? LT_ENTRY : LT_EXIT, gait, poseClass));
      }
    } else if (gait == MS_RUN && amount > kTurnThreshold) {
      Add(new MotionSubPlan(node, LT_TURN, MS_RUN, direction, TA_QUARTER, amount, CP_MOVING));
    }
  }
}

void MotionPlan::RemoveUnachieveableTurns(const PathRepresentation& path) {
  size_t i = 0;
  while (i + 1 < m_plans.size()) {
    const MotionSubPlan& b = *m_plans[i];
    const MotionSubPlan& c = *m_plans[i + 1];
    const float gap = path.GetNodeDistance(c.node) - path.GetNodeDistance(b.node);
    // Neighbours clash when 70% of the lead-out and lead-in between them exceeds the gap: 2 and 1
    // units need 2.1, so a gap of 2 drops one. The start clip outlasts its successor, an end clip
    // outlasts a turn, and of two turns the smaller goes, the earlier on a tie. The index stays
    // after a removal, so the survivor meets its next neighbour.
    if (!(gap < kFitShare * (b.lengthAfter + c.lengthBefore))) {
      ++i;
    } else if (IsStartClip(b.type)) {
      Erase(i + 1);  // b meets its next successor
    } else if (IsEndClip(c.type)) {
      Erase(i);  // the walk goes on from c
    } else if (c.amount < b.amount) {
      Erase(i + 1);
    } else {
      Erase(i);
    }
  }
  while (!m_plans.empty() && m_plans.front()->node != 0 &&
         path.GetNodeDistance(m_plans.front()->node) < kFitShare * m_plans.front()->lengthBefore) {
    Erase(0);
  }
  const int lastNode = path.GetPrimitiveCount();
  const float total = path.GetTotalLength();
  while (!m_plans.empty() && m_plans.back()->node != lastNode &&
         total - path.GetNodeDistance(m_plans.back()->node) < kFitShare * m_plans.back()->lengthAfter) {
    Erase(m_plans.size() - 1);
  }
}

NodeList MotionPlan::LockedNodes() const {
  NodeList nodes;
  for (const MotionSubPlan* plan : m_plans) {
    if (!plan->IsStep() && plan->type != LT_ENTRY && plan->type != LT_EXIT) nodes.push_back(plan->node);
  }
  return nodes;
}

void MotionPlan::SolveStretch(int fromNode, int toNode, MotionSubPlan* before, MotionSubPlan* after,
                              const SpeedRepresentation& speeds, const PathRepresentation& path,
                              SubPlanList& out) {
  SpeedBucketList buckets;
  speeds.GetWalkRunBuckets(fromNode, toNode, buckets, path);
  SolveBuckets(path.GetNodeDistance(toNode) - path.GetNodeDistance(fromNode), buckets, before, after, out);
}

void MotionPlan::DetermineFootSteps(const SpeedRepresentation& speeds, const PathRepresentation& path) {
  const int lastNode = path.GetPrimitiveCount();
  KeyPlanList keys;
  for (MotionSubPlan* key : m_plans) keys.push_back(key);
  m_plans.clear();
  if (keys.empty()) {
    SolveStretch(0, lastNode, nullptr, nullptr, speeds, path, m_plans);
  } else {
    if (keys.front()->node != 0) SolveStretch(0, keys.front()->node, nullptr, keys.front(), speeds, path, m_plans);
    for (size_t i = 0; i < keys.size(); ++i) {
      Add(keys[i]);
      if (i + 1 < keys.size()) SolveStretch(keys[i]->node, keys[i + 1]->node, keys[i], keys[i + 1], speeds, path, m_plans);
    }
    if (keys.back()->node < lastNode) SolveStretch(keys.back()->node, lastNode, keys.back(), nullptr, speeds, path, m_plans);
  }
  // The lengths are final only now, since each stretch scaled the lead-outs and lead-ins of the
  // key clips beside it; summed earlier, the distances would be off.
  FillInStartAndEndPathDistances();
  AssignLeftAndRightFootToPlans();
}

void MotionPlan::SolveBuckets(float span, SpeedBucketList& buckets, MotionSubPlan* before,
                              MotionSubPlan* after, SubPlanList& out) {
  if (buckets.empty()) return;
  float remaining = span;
  // The key clips count as one step each in the first and last bucket, so the filling sees those
  // buckets as partly filled. The counts are taken out again before any step is made.
  if (before != nullptr) {
    ++buckets.front().stepCount;
    remaining -= before->lengthAfter;
  }
  if (after != nullptr) {
    ++buckets.back().stepCount;
    remaining -= after->lengthBefore;
  }
  remaining -= kStretchMargin;
  float ratio = span / (span - remaining);
  // Adds steps while each brings the filled length closer to the span, and takes back the first
  // that does not. For a span of 10 and steps of 3 without key clips, 3 steps fill 9 and a fourth
  // would fill 12, missing by more; so 3 stay, and a ratio of about 10 / 9 makes each 3.33 long.
  for (int added = 0; added < kMaxSteps; ++added) {
    ratio = span / (span - remaining);
    float length = 0.0f;
    SpeedBucket* bucket = AddStepToMostWorthyBucket(buckets, length);
    remaining -= length;
    if (std::fabs(1.0f - (span - remaining) / span) < std::fabs(1.0f - 1.0f / ratio)) continue;
    remaining += length;
    --bucket->stepCount;
    break;
  }
  // This has to come before the scaling, as it can change ratio, and before the key counts are
  // removed, as it subtracts them itself.
  PairStepsWithoutPhaseAdjust(span, buckets, before != nullptr, after != nullptr, remaining, ratio);
  if (before != nullptr) {
    // The lead-out is scaled like the steps, so that together they cover the span.
    before->lengthAfter *= ratio;
    --buckets.front().stepCount;
  }
  if (after != nullptr) {
    after->lengthBefore *= ratio;
    --buckets.back().stepCount;
  }
  bool anyStep = false;
  for (const SpeedBucket& bucket : buckets) anyStep = anyStep || bucket.stepCount > 0;
  // Without key clips, a span too short for a step would stay empty, so one step is squeezed in. A
  // span of 1 with steps of 3 gets one step at a ratio of about 1 / 3.
  if (before == nullptr && after == nullptr && !anyStep) {
    float length = 0.0f;
    AddStepToMostWorthyBucket(buckets, length);
    remaining -= length;
    ratio = span / (span - remaining);
  }
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  for (const SpeedBucket& bucket : buckets) {
    for (int i = 0; i < bucket.stepCount; ++i) {
      if (out.full()) {
        PRINT_string(PRINT_CHANNEL_ALERT, "MotionPlan: a path of more than %d clips is cut\n",
                     static_cast<int>(out.capacity()));
        return;
      }
      MotionSubPlan* step = new MotionSubPlan(-1, LT_MOVE, bucket.gait, CP_MOVING);
      if (step == nullptr) continue;
      step->stepLength = bank.GetStepLength(bucket.gait) * ratio;
      out.push_back(step);
    }
  }
}

void MotionPlan::PairStepsWithoutPhaseAdjust(float span, SpeedBucketList& buckets, bool before, bool after,
                                             float& remaining, float& ratio) {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  for (size_t i = 0; i < buckets.size(); ++i) {
    SpeedBucket& bucket = buckets[i];
    // The buckets at the ends also count the key clips' lead-ins and lead-outs.
    const int keys = (before && i == 0 ? 1 : 0) + (after && i + 1 == buckets.size() ? 1 : 0);
    const int steps = bucket.stepCount - keys;
    if (steps % 2 == 0 || bank.SearchForwardMotionPhaseAdjustData(bucket.gait) != nullptr) continue;
    // One step more or one fewer, whichever scales the steps less.
    const float length = bank.GetStepLength(bucket.gait);
    const float withMore = remaining - length;
    const float withFewer = remaining + length;
    // With 3 steps of 3 in a span of 10, one more fills 12 (off by 0.2) and one fewer fills 6 (off
    // by 0.4), so the bucket takes 4 and ratio falls to about 0.83. A tie adds a step, and a lone
    // step becomes two, not none.
    const bool more =
        steps < 2 || std::fabs(1.0f - (span - withMore) / span) <= std::fabs(1.0f - (span - withFewer) / span);
    bucket.stepCount += more ? 1 : -1;
    remaining = more ? withMore : withFewer;
    ratio = span / (span - remaining);
  }
}

void MotionPlan::FillInStartAndEndPathDistances() {
  // Clips lie end to end: an entry of 1 followed by two steps of 2 gives 0 to 1, 1 to 3 and 3 to
  // 5.
  float x = 0.0f;
  for (MotionSubPlan* plan : m_plans) {
    plan->startDistance = x;
    if (plan->IsStep()) {
      x += plan->stepLength;
    } else if (plan->type == LT_TURN) {
      x += plan->lengthBefore + plan->lengthAfter;
    } else if (IsStartClip(plan->type)) {
      x += plan->lengthAfter;
    } else if (IsEndClip(plan->type)) {
      x += plan->lengthBefore;
    }
    plan->endDistance = x;
  }
}

void MotionPlan::AssignLeftAndRightFootToPlans() {
  // Feet alternate from true, starting again after a key clip and at a change of gait: walk, walk,
  // walk, run gives true, false, true, true. GenerateAnimTaskList relies on this to tell the first
  // step of a pair from the second.
  bool foot = true;
  bool havePrevious = false;
  MOTION_SPEED previousGait = MS_RUN;
  for (MotionSubPlan* plan : m_plans) {
    if (!plan->IsStep()) {
      foot = true;
      continue;
    }
    if (havePrevious && plan->gait != previousGait) foot = true;
    plan->foot = foot;
    foot = !foot;
    previousGait = plan->gait;
    havePrevious = true;
  }
}

void MotionPlan::GenerateAnimTaskList(TaskList& tasks) const {
  const LocomotionBank& bank = LocomotionBank::GetInstance();
  for (size_t i = 0; i < m_plans.size(); ++i) {
    const MotionSubPlan& plan = *m_plans[i];
    const float a = plan.amount;
    const float half = plan.angle == TA_HALF ? 0.5f : 1.0f;
    AnimTask* task = nullptr;
    const LocomotionData* clip = nullptr;
    switch (plan.type) {
      case LT_TURN:
        clip = bank.SearchPivotTurnData(plan.gait, plan.direction, plan.angle);
        task = new AnimTask(plan.startDistance, plan.lengthBefore);
        if (task == nullptr) break;
        task->SetFrameType(plan.direction == TD_LEFT ? FRAME_X_LEFT_TURN : FRAME_X_RIGHT_TURN);
        task->SetXYAxisAngle(plan.direction == TD_LEFT ? UTIL::kPi - a : a);
        task->SetXAxisLegLength(plan.lengthAfter);
        break;
      case LT_LINEAR_START:
        clip = bank.SearchLinearEntryTurnData(plan.gait, plan.direction, plan.angle, plan.pose);
        task = new AnimTask(plan.startDistance, plan.lengthAfter);
        // A half turn passes on half its amount: 3 radians to the left gives 1.5, to the right
        // -1.5. The end turn below uses the opposite signs.
        if (task != nullptr) task->SetXYAxisAngle((plan.direction == TD_RIGHT ? -a : a) * half);
        break;
      case LT_LINEAR_END:
        clip = bank.SearchLinearExitTurnData(plan.gait, plan.direction, plan.angle, plan.pose);
        task = new AnimTask(plan.startDistance, plan.lengthBefore);
        if (task != nullptr) task->SetXYAxisAngle((plan.direction == TD_LEFT ? -a : a) * half);
        break;
      case LT_ENTRY:
        clip = bank.SearchEntryData(plan.gait, plan.pose);
        task = new AnimTask(plan.startDistance, plan.lengthAfter);
        break;
      case LT_EXIT:
        clip = bank.SearchExitData(plan.gait, plan.pose);
        task = new AnimTask(plan.startDistance, plan.lengthBefore);
        break;
      case LT_MOVE: {
        if (!plan.foot) break;  // the previous step's cycle covers it
        // Three steps of 1 in one gait from distance 0 become a cycle task at 0 with length 2 and
        // a phase-adjust task at 2 with length 1.
        const MotionSubPlan* next = i + 1 < m_plans.size() ? m_plans[i + 1] : nullptr;
        if (next != nullptr && next->IsStep() && next->gait == plan.gait) {
          clip = bank.SearchForwardMotionData(plan.gait);
          task = new AnimTask(plan.startDistance, plan.stepLength + next->stepLength);
        } else {
          clip = bank.SearchForwardMotionPhaseAdjustData(plan.gait);
          task = new AnimTask(plan.startDistance, plan.stepLength);
        }
        break;
      }
      default:
        break;
    }
    if (task == nullptr) continue;
    // The list takes the task over only when AddTask succeeds; otherwise it is still owned here
    // and must be deleted.
    if (clip == nullptr || !task->SetAnimation(clip) || !tasks.AddTask(task)) delete task;
  }
}
