/*
 * Plays a list of pose tasks one after another, with storage taken from its own pool. AddTask
 * fills the slots in order and collects the core poses; EvalPose then runs slot 0 and, once that
 * task is no longer busy, moves the rest down by one. The final task stays in slot 0 when it ends,
 * so a sequence that has held a task does not become empty again. Pose and root motion queries go
 * to the head alone, while the duration covers the tasks still held.
 */
#include "anim/SequenceTask.h"

#include "anim/PoolAllocator.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorSequenceTask {
constexpr char name[] = "Pool (SequenceTask)";
constexpr uint32_t size = 128 * sizeof(SequenceTask);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorSequenceTask

// Because this is noexcept, a null result makes the new expression skip the constructor and yield
// null, so Create and Clone then hand back an empty pointer.
void* SequenceTask::operator new(std::size_t size) noexcept {
  return AllocatorSequenceTask::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void SequenceTask::operator delete(void* block) noexcept { AllocatorSequenceTask::g_allocator.Free(block); }

ORVO::Resource::Pointer<SequenceTask> SequenceTask::Create() {
  return ORVO::Resource::Pointer<SequenceTask>(new SequenceTask);
}

SequenceTask::SequenceTask(const SequenceTask& other) : Task(other), m_count(other.m_count) {
  for (uint32_t i = 0; i < m_count; ++i) {
    if (other.m_tasks[i]) m_tasks[i] = other.m_tasks[i]->Clone();
  }
  if (other.m_lastHead) m_lastHead = other.m_lastHead->Clone();
}

TaskPointer SequenceTask::Clone() { return TaskPointer(new SequenceTask(*this)); }

bool SequenceTask::AddTask(const TaskPointer& task) {
  // Tested before anything changes, so a refused task leaves the core poses as they were. An empty
  // pointer is accepted and takes up a slot.
  if (m_count == kMaxTasks) {
    PRINT_string(PRINT_CHANNEL_ALERT, "SequenceTask: a sequence holds at most %u tasks; one more is refused\n",
                 kMaxTasks);
    return false;
  }
  if (m_count == 0 && task) {
    SetCorePose(task->GetInitialCorePose());
    SetInitialCorePose(task->GetInitialCorePose());
  }
  if (task) SetFinalCorePose(task->GetFinalCorePose());
  m_tasks[m_count++] = task;
  return true;
}

void SequenceTask::Promote(TaskPointer& task) {
  if (m_count == 0) ++m_count;
  m_tasks[0] = task;
  if (m_count <= 1) m_lastHead = task;
}

Task* SequenceTask::Front() const {
  if (m_count > 0) return m_tasks[0].Get();
  return m_lastHead.Get();
}

bool SequenceTask::Busy() {
  // A follower has yet to play, so the head's own state does not matter.
  if (m_count >= 2) return true;
  if (m_count == 1) return m_tasks[0] && m_tasks[0]->Busy();
  return false;
}

void SequenceTask::EvalPose(float dt, float* pose) {
  if (m_count == 0) {
    if (m_lastHead) m_lastHead->Evaluate(dt, pose);
    return;
  }
  // An empty slot (a sub-task that could not be cloned) counts as finished.
  const TaskPointer head = m_tasks[0];
  if (head) head->Evaluate(dt, pose);
  if ((!head || !head->Busy()) && m_count > 1) {
    // With A, B and C held and A finished, the slots become B, C and empty with a count of 2; B is
    // first evaluated on the next call.
    for (uint32_t i = 0; i + 1 < m_count; ++i) m_tasks[i] = m_tasks[i + 1];
    --m_count;
    m_tasks[m_count] = nullptr;
  }
}

// The head runs into the pose; an empty head slot writes nothing.
bool SequenceTask::WritesEveryJoint(const ORVO::Character::SkeletonData* skeleton) const {
  const Task* head = Front();
  return head != nullptr && head->WritesEveryJoint(skeleton);
}

void SequenceTask::EvalSpecificPose(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) {
  if (Task* front = Front()) front->EvalSpecificPose(from, to, pose, rootTranslation, rootHeading);
}

void SequenceTask::DoEvalSpecific(float from, float to, float* pose, CVector3* rootTranslation, float* rootHeading) {
  if (Task* front = Front()) front->DoEvalSpecific(from, to, pose, rootTranslation, rootHeading);
}

float SequenceTask::GetAnimDuration() {
  // Dropped tasks no longer count: lengths of 1, 2 and 0.5 give 3.5 at first and 2.5 once the
  // first task is gone.
  float total = 0.0f;
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_tasks[i]) total += m_tasks[i]->GetAnimDuration();
  }
  return total;
}

CVector3 SequenceTask::GetAnimTranslation() {
  Task* front = Front();
  return front != nullptr ? front->GetAnimTranslation() : CVector3(0.0f, 0.0f, 0.0f);
}

float SequenceTask::GetTotalRootZAxisRotation() {
  Task* front = Front();
  return front != nullptr ? front->GetTotalRootZAxisRotation() : 0.0f;
}

void SequenceTask::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("SequenceTask\n");
  for (uint32_t i = 0; i < m_count; ++i) {
    if (m_tasks[i]) m_tasks[i]->Dump(indent + 1);
  }
}

}  // namespace ORVO::Anim::Pose
