/*
 * Blends the two sub-tasks whose values surround a script value, while stepping every sub-task
 * from one common cycle rate. Each EvalPose reads the value, picks the one or two entries that
 * show, works out the rate and then advances the rest. The chosen indices stay in m_low and
 * m_high, where Busy and Dump read them.
 */
#include "anim/PhaseMatchedLinearBlend.h"

#include "anim/BlendSupport.h"
#include "anim/Choreographer.h"
#include "anim/PoolAllocator.h"
#include "anim/PoseBlend.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorPhaseMatchedLinearBlend {
constexpr char name[] = "Pool (PhaseMatchedLinearBlend)";
constexpr uint32_t size = 100 * sizeof(PhaseMatchedLinearBlend);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorPhaseMatchedLinearBlend

// Being noexcept, a null from Alloc makes the new expression yield null without running the
// constructor.
void* PhaseMatchedLinearBlend::operator new(std::size_t size) noexcept {
  return AllocatorPhaseMatchedLinearBlend::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void PhaseMatchedLinearBlend::operator delete(void* block) noexcept {
  AllocatorPhaseMatchedLinearBlend::g_allocator.Free(block);
}

ORVO::Resource::Pointer<PhaseMatchedLinearBlend> PhaseMatchedLinearBlend::Create(LuaScript& value, int count,
                                                                                 const SubTaskInfo* entries) {
  return ORVO::Resource::Pointer<PhaseMatchedLinearBlend>(new PhaseMatchedLinearBlend(value, count, entries));
}

PhaseMatchedLinearBlend::PhaseMatchedLinearBlend(LuaScript& value, int count, const SubTaskInfo* entries)
    : m_value(&value) {
  // The script is kept by address and must outlive the task and its clones; the entries are
  // copied, cut to what m_entries holds.
  m_count = count < 0 ? 0 : (count > kMaxSubTasks ? kMaxSubTasks : count);
  for (int i = 0; i < m_count; ++i) m_entries[i] = entries[i];
}

PhaseMatchedLinearBlend::PhaseMatchedLinearBlend(const PhaseMatchedLinearBlend& other)
    : Task(other), m_value(other.m_value), m_low(other.m_low), m_high(other.m_high), m_count(other.m_count) {
  for (int i = 0; i < m_count; ++i) {
    m_entries[i] = other.m_entries[i];
    // Replaces the pointer just copied, so that the two blends do not both advance one sub-task.
    m_entries[i].task = CloneOf(other.m_entries[i].task);
  }
}

TaskPointer PhaseMatchedLinearBlend::Clone() { return TaskPointer(new PhaseMatchedLinearBlend(*this)); }

bool PhaseMatchedLinearBlend::Busy() {
  if (m_low == -1) return true;
  bool busy = true;
  for (int i = 0; i < m_count; ++i) {
    // One sub-task that is no longer busy ends the busy state of the whole blend; entries without
    // a task have no say.
    if (m_entries[i].task && !m_entries[i].task->Busy()) busy = false;
  }
  return busy;
}

float PhaseMatchedLinearBlend::RateAlone(int i, float x) const {
  const float value = m_entries[i].value;
  // An entry placed at 0 plays at its own speed: the ratio x / 0 has no meaning.
  const float speed = value != 0.0f ? x / value : 1.0f;
  // An entry at 2 with inverse cycle length 0.5 and x = 3 runs 1.5 times as fast, at rate 0.75.
  return m_entries[i].inverseCycleLength * speed;
}

void PhaseMatchedLinearBlend::EvalPose(float dt, float* pose) {
  Choreographer* choreographer = Choreographer::Current();
  const float x = choreographer != nullptr ? choreographer->GetValue(*m_value) : 0.0f;
  m_low = m_high = -1;
  float rate = 0.0f;
  if (m_count > 0) {
    const int last = m_count - 1;
    if (x <= m_entries[0].value || x >= m_entries[last].value) {
      m_low = x <= m_entries[0].value ? 0 : last;
      rate = RateAlone(m_low, x);
      EvaluateInto(m_entries[m_low].task, StepOf(m_low, dt, rate), pose);
    } else {
      // For values 1, 2, 4 and x = 3 this stops at index 2, so w = (3 - 2) / (4 - 2) = 0.5. x is
      // at or above the low value and below the high one, so the divisor is not zero.
      int i = 1;
      while (i < last && !(x < m_entries[i].value)) ++i;
      m_low = i - 1;
      m_high = i;
      const float w = (x - m_entries[m_low].value) / (m_entries[m_high].value - m_entries[m_low].value);
      rate = (1.0f - w) * m_entries[m_low].inverseCycleLength + w * m_entries[m_high].inverseCycleLength;
      // A null pose asks just for time to pass, so no scratch pose is needed.
      if (pose == nullptr) {
        Advance(m_entries[m_low].task, StepOf(m_low, dt, rate));
        Advance(m_entries[m_high].task, StepOf(m_high, dt, rate));
      } else {
        ORVO::Character::PoseBuffer scratch;
        EvaluateInto(m_entries[m_low].task, StepOf(m_low, dt, rate), pose);
        EvaluateInto(m_entries[m_high].task, StepOf(m_high, dt, rate), scratch.data);
        BlendPose(pose, scratch.data, w);
      }
    }
  }
  for (int i = 0; i < m_count; ++i) {
    // Entries that do not show run on at the same rate, so one that comes into view later has not
    // stood still.
    if (i != m_low && i != m_high) Advance(m_entries[i].task, StepOf(i, dt, rate));
  }
  if (m_low == -1) SetCurrentStillPose();
}

// Whichever entries show, they run into the pose first; with no entries the still
// pose goes into the output pose.
bool PhaseMatchedLinearBlend::WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const {
  return EvaluatesEveryJoint(m_entries, m_count, skeleton);
}

void PhaseMatchedLinearBlend::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("PhaseMatchedLinearBlend (%d, %d)\n", m_low, m_high);
  for (int i = 0; i < m_count; ++i) DumpSubTask(m_entries[i].task, indent);
}

}  // namespace ORVO::Anim::Pose
