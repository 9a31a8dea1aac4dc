/*
 * Plays one sub-task or mixes two neighbouring ones, chosen each frame by where the cross-fader's
 * value falls on their ranges. EvalPose sets m_low and m_high to the pair in use, equal when one
 * plays alone and -1 when none does. PerformBlend indexes the entries with them, so it may only
 * run once both are set. Sub-tasks outside the pair are still advanced.
 */
#include "anim/LinearBlend.h"

#include "anim/BlendSupport.h"
#include "anim/PoolAllocator.h"
#include "anim/PoseBlend.h"
#include "anim/data/PoseBuffer.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorLinearBlend {
constexpr char name[] = "Pool (LinearBlend)";
constexpr uint32_t size = 100 * sizeof(LinearBlend);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorLinearBlend

// Since this is noexcept, a null from Alloc makes the new expression skip the constructor and
// yield null.
void* LinearBlend::operator new(std::size_t size) noexcept {
  return AllocatorLinearBlend::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void LinearBlend::operator delete(void* block) noexcept { AllocatorLinearBlend::g_allocator.Free(block); }

ORVO::Resource::Pointer<LinearBlend> LinearBlend::Create(LuaScript& start, LuaScript& target, LuaScript& time,
                                                         int count, const SubTaskInfo* entries) {
  Choreographer* choreographer = Choreographer::Current();
  if (choreographer == nullptr) return ORVO::Resource::Pointer<LinearBlend>();
  const CrossFader fader(&start, &target, &time, *choreographer);
  return ORVO::Resource::Pointer<LinearBlend>(new LinearBlend(fader, count, entries));
}

LinearBlend::LinearBlend(const CrossFader& fader, int count, const SubTaskInfo* entries) : m_fader(fader) {
  m_count = count < 0 ? 0 : (count > kMaxSubTasks ? kMaxSubTasks : count);
  for (int i = 0; i < m_count; ++i) m_entries[i] = entries[i];
}

// The clone keeps the chosen indices, so its Busy starts from the same state, but it gets its
// sub-tasks through CloneOf instead of sharing the pointers.
LinearBlend::LinearBlend(const LinearBlend& other)
    : Task(other), m_fader(other.m_fader), m_low(other.m_low), m_high(other.m_high), m_count(other.m_count) {
  for (int i = 0; i < m_count; ++i) {
    m_entries[i].lower = other.m_entries[i].lower;
    m_entries[i].upper = other.m_entries[i].upper;
    m_entries[i].task = CloneOf(other.m_entries[i].task);
  }
}

TaskPointer LinearBlend::Clone() { return TaskPointer(new LinearBlend(*this)); }

bool LinearBlend::Busy() {
  if (m_low == -1) return true;
  bool busy = true;
  for (int i = 0; i < m_count; ++i) {
    if (m_entries[i].task && !m_entries[i].task->Busy()) busy = false;
  }
  return busy;
}

void LinearBlend::EvalPose(float dt, float* pose) {
  Choreographer* choreographer = Choreographer::Current();
  const float x = choreographer != nullptr ? m_fader.GetValue(dt, *choreographer) : 0.0f;
  m_low = m_high = -1;
  for (int i = 0; i < m_count; ++i) {
    if (x > m_entries[i].upper) continue;
    // The i == 0 case covers values below the first range and keeps entry i - 1 from being read
    // there. With ranges [0, 1] and [3, 4], x = 2 passes the first and lies before the second, so
    // w = (2 - 0) / (3 - 0), about 0.67.
    if (x >= m_entries[i].lower || i == 0) {
      m_low = m_high = i;
      EvaluateInto(m_entries[i].task, dt, pose);
    } else {
      m_low = i - 1;
      m_high = i;
      const float span = m_entries[i].lower - m_entries[i - 1].lower;
      // Two ranges starting at the same place: the later one is reached at once.
      const float w = span > 0.0f ? (x - m_entries[i - 1].lower) / span : 1.0f;
      PerformBlend(w, dt, pose);
    }
    break;
  }
  // The chosen entries have already been given dt above; advancing them here too would count the
  // frame twice.
  for (int i = 0; i < m_count; ++i) {
    if (i != m_low && i != m_high) Advance(m_entries[i].task, dt);
  }
  if (m_low == -1) SetCurrentStillPose();
}

// Whichever entries show, they run into the pose first; a value past every range puts
// the still pose into the output pose.
bool LinearBlend::WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const {
  return EvaluatesEveryJoint(m_entries, m_count, skeleton);
}

void LinearBlend::PerformBlend(float w, float dt, float* pose) {
  const TaskPointer& low = m_entries[m_low].task;
  const TaskPointer& high = m_entries[m_high].task;
  // Without an output pose only time has to pass, so neither sub-task is evaluated and no scratch
  // pose is needed.
  if (pose == nullptr) {
    Advance(low, dt);
    Advance(high, dt);
    return;
  }
  ORVO::Character::PoseBuffer scratch;
  EvaluateInto(low, dt, pose);
  EvaluateInto(high, dt, scratch.data);
  BlendPose(pose, scratch.data, w);
}

void LinearBlend::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("LinearBlend (%d, %d)\n", m_low, m_high);
  for (int i = 0; i < m_count; ++i) DumpSubTask(m_entries[i].task, indent);
}

}  // namespace ORVO::Anim::Pose
