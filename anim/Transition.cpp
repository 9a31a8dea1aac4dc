/*
 * Replaces one running task by another without a jump in the pose. The constructor freezes the
 * outgoing side, and each evaluation counts the remaining time down, works out a weight and lets
 * the subclass blend the sides. The phase, set around each side's evaluation, tells the
 * notification handlers whether to pass a call on. When the time is over, the frozen sides are
 * released and the next task writes straight into the pose.
 */
#include "anim/Transition.h"

#include "anim/BlendSupport.h"
#include "anim/Choreographer.h"
#include "anim/PlaybackTask.h"
#include "anim/PoolAllocator.h"
#include "anim/PoseBlend.h"
#include "anim/StaticPose.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorTransition {
constexpr char name[] = "Pool (Transition)";
// Both transition classes draw from this pool through the operator new they inherit; neither adds
// a field to the base.
constexpr uint32_t size = 128 * sizeof(MotionPreservingTransition);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorTransition

namespace {

using ORVO::Character::kPoseRotation;
using ORVO::Character::kPoseTranslation;
using ORVO::Character::PoseBuffer;
using ORVO::Character::PoseJoint;

// With 0.0165 left, a step of 0.016 leaves 0.0005, which is taken as zero.
constexpr float kFinished = 0.001f;  // seconds: less left counts as over

TaskPointer Freeze(const TaskPointer& task) {
  TaskPointer source = task;
  return ORVO::Character::StaticPose::Create(source);
}

// Clears the current choreographer's expression-refresh flag while frozen sides are
// evaluated, so their expressions keep the values they had.
class FrozenExpressions {
 public:
  // The destructor sets the flag to true rather than to its earlier value, so these scopes must
  // not be nested. The choreographer is kept so that both calls reach the same one.
  FrozenExpressions() : m_choreographer(Choreographer::Current()) {
    if (m_choreographer != nullptr) m_choreographer->SetExpressionRefresh(false);
  }
  ~FrozenExpressions() {
    if (m_choreographer != nullptr) m_choreographer->SetExpressionRefresh(true);
  }
  FrozenExpressions(const FrozenExpressions&) = delete;
  FrozenExpressions& operator=(const FrozenExpressions&) = delete;

 private:
  Choreographer* m_choreographer;
};

ZQGL::COORD4 RotationOf(const float* record) {
  return ZQGL::COORD4{record[kPoseRotation], record[kPoseRotation + 1], record[kPoseRotation + 2],
                      record[kPoseRotation + 3]};
}

}  // namespace

void* Transition::operator new(std::size_t size) noexcept {
  return AllocatorTransition::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void Transition::operator delete(void* block) noexcept { AllocatorTransition::g_allocator.Free(block); }

TaskPointer Transition::Create(TaskPointer previous, TaskPointer next, float duration) {
  // The sign picks the kind: 0.3 cross-fades over 0.3 seconds, -0.3 preserves motion over the same
  // time. A duration of 0 gives a cross-fade that is over at its first step.
  if (duration >= 0.0f) return TaskPointer(new CrossFadeTransition(previous, next, duration));
  return TaskPointer(new MotionPreservingTransition(previous, next, -duration));
}

// The base takes the next task's state and word, so the transition already answers for the
// incoming side.
Transition::Transition(const TaskPointer& previous, const TaskPointer& next, float total, bool preserveMotion)
    : Task(next ? next->GetState() : nullptr, next ? next->GetStateWord() : 0),
      m_previous(Freeze(previous)),
      m_next(next),
      m_remaining(total),
      m_total(total) {
  if (preserveMotion) m_startOfNext = Freeze(next);
}

Transition::Transition(const Transition& other)
    : Task(other),
      m_previous(CloneOf(other.m_previous)),
      m_startOfNext(CloneOf(other.m_startOfNext)),
      m_next(CloneOf(other.m_next)),
      m_remaining(other.m_remaining),
      m_total(other.m_total),
      m_phase(other.m_phase) {}

TaskPointer CrossFadeTransition::Clone() { return TaskPointer(new CrossFadeTransition(*this)); }
TaskPointer MotionPreservingTransition::Clone() { return TaskPointer(new MotionPreservingTransition(*this)); }

bool Transition::Busy() { return (m_next && m_next->Busy()) || m_remaining > 0.0f; }

// The previous side runs into the pose first while the transition lasts, the next
// side alone once it is over.
bool Transition::WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const {
  // The frozen start of the next task needs no check, as it is evaluated into a separate buffer
  // and not into this pose.
  return EvaluatesEveryJoint(m_previous, skeleton) && EvaluatesEveryJoint(m_next, skeleton);
}

void Transition::EvaluateSide(const TaskPointer& side, Phase phase, float dt, float* pose) {
  m_phase = phase;
  EvaluateInto(side, dt, pose);
  // Back to idle, so notifications raised outside a side's evaluation are not passed on.
  m_phase = kIdle;
}

void Transition::EvalPose(float dt, float* pose) {
  const float old = m_remaining;
  m_remaining -= dt;
  if (m_remaining < kFinished) m_remaining = 0.0f;
  // Returning here also keeps a total of zero away from the division below. The next task still
  // gets the whole dt.
  if (m_remaining == 0.0f) {
    m_previous = nullptr;
    m_startOfNext = nullptr;
    EvaluateSide(m_next, kNext, dt, pose);
    return;
  }
  // Frozen sides are only ever stepped by 0, so without a pose there is nothing to do for them.
  if (pose == nullptr) {
    EvaluateSide(m_next, kNext, dt, nullptr);
    return;
  }
  // Averages the weights before and after the step: with a total of 0.4, going from 0.2 to 0.1
  // left gives 0.5 * (0.5 + 0.25) = 0.375.
  const float w = 0.5f * (old / m_total + m_remaining / m_total);
  PerformBlend(w, dt, pose);
}

void CrossFadeTransition::PerformBlend(float w, float dt, float* pose) {
  {
    // The scope must close before the next side runs, or that side's expressions would not refresh
    // either.
    FrozenExpressions frozen;
    EvaluateSide(m_previous, kPrevious, 0.0f, pose);
  }
  PoseBuffer next;
  EvaluateSide(m_next, kNext, dt, next.data);
  ForEachCurrentJoint([&](int joint) {
    float* record = PoseJoint(pose, joint);
    // The record is both an input and the output; w is the share of the previous pose it holds.
    BlendJoint(record, PoseJoint(next.data, joint), record, w);
  });
}

void MotionPreservingTransition::PerformBlend(float w, float dt, float* pose) {
  PoseBuffer start;
  {
    FrozenExpressions frozen;
    EvaluateSide(m_previous, kPrevious, 0.0f, pose);
    EvaluateSide(m_startOfNext, kStartOfNext, 0.0f, start.data);
  }
  // First stage: the pose fades from the old task's frozen pose to the new task's frozen start.
  ForEachCurrentJoint([&](int joint) {
    float* record = PoseJoint(pose, joint);
    BlendJoint(record, PoseJoint(start.data, joint), record, w);
  });
  PoseBuffer next;
  EvaluateSide(m_next, kNext, dt, next.data);
  // Second stage: adds what the new task has moved since its start. If a translation blended to
  // 1.5, with the start at 2 and the task now at 3, the result is 1.5 + (3 - 2) = 2.5. As w nears
  // 0 the record nears the start, so the sum nears the new task's own pose.
  ForEachCurrentJoint([&](int joint) {
    float* record = PoseJoint(pose, joint);
    const float* s0 = PoseJoint(start.data, joint);
    const float* n = PoseJoint(next.data, joint);
    // Quaternion products depend on order: the turn since the start is next times inverse start,
    // and it must be applied on the left of the blended rotation to cancel the start.
    const ZQGL::COORD4 moved = Quaternion::Multiply(RotationOf(n), Quaternion::Inverse(RotationOf(s0)));
    const ZQGL::COORD4 rotation = Quaternion::Multiply(moved, RotationOf(record));
    record[kPoseRotation] = rotation.x;
    record[kPoseRotation + 1] = rotation.y;
    record[kPoseRotation + 2] = rotation.z;
    record[kPoseRotation + 3] = rotation.w;
    for (int c = 0; c < 3; ++c) record[kPoseTranslation + c] += n[kPoseTranslation + c] - s0[kPoseTranslation + c];
  });
}

void Transition::HandleMessage() {
  if (m_phase == kNext) Task::HandleMessage();
}

void Transition::HandlePose(uint32_t corePose) {
  // For a frozen side, the transition's own core pose stays unchanged too.
  if (m_phase == kNext) Task::HandlePose(corePose);
}

void Transition::HandleCycleEnd() {
  if (m_phase == kNext) Task::HandleCycleEnd();
}

void Transition::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("Transition (0x%08x)\n", kestrel::ToConsole(this));
  // The previous side is gone once the time is over, so only the next one is printed then.
  if (m_previous) {
    DumpPrefix(indent);
    SysPrintMsg("PREV:\n");
    m_previous->Dump(indent + 1);
  }
  if (m_next) {
    DumpPrefix(indent);
    SysPrintMsg("NEXT:\n");
    m_next->Dump(indent + 1);
  }
}

}  // namespace ORVO::Anim::Pose
