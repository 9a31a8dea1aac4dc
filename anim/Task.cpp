/*
 * Gives pose tasks their shared behaviour: a counted hold on a state, evaluation that outlives the
 * loss of outside pointers, and notifications that go to whichever choreographer is current.
 * Without a current one, notifications are dropped quietly. The null task builds on this with a
 * pool of its own and fills a pose from the current skeleton.
 */
#include "anim/Task.h"

#include "anim/Choreographer.h"
#include "anim/PoolAllocator.h"
#include "anim/Skeleton.h"
#include "anim/State.h"
#include "core/Print.h"

namespace ORVO::Anim::Pose {

namespace AllocatorNullTask {
constexpr char name[] = "Pool (NullTask)";
constexpr uint32_t size = 100 * sizeof(NullTask);
ORVO::Character::PoolAllocator& g_allocator = ORVO::Character::PoolAllocator::ForRun(name, size);
}  // namespace AllocatorNullTask

Task::Task() = default;

Task::Task(ORVO::Character::State* state, uint32_t stateWord) : m_state(state), m_stateWord(stateWord) {
  if (m_state != nullptr) m_state->AddRef();
}

// The copy needs a reference of its own on the state, since both destructors release it.
Task::Task(const Task& other)
    : ORVO::Resource::Counted(other),
      m_state(other.m_state),
      m_stateWord(other.m_stateWord),
      m_corePose(other.m_corePose),
      m_initialCorePose(other.m_initialCorePose),
      m_finalCorePose(other.m_finalCorePose) {
  if (m_state != nullptr) m_state->AddRef();
}

Task::~Task() {
  if (m_state != nullptr) m_state->Release();
}

ORVO::Character::State* Task::GetState() const { return m_state; }

void Task::Evaluate(float dt, float* pose) {
  // If self turns out to be the last pointer, the task is destroyed as this method returns, so
  // nothing may touch a member after EvalPose. A task must already be held by a pointer when
  // evaluated, or this call would destroy it.
  const TaskPointer self(this);
  EvalPose(dt, pose);
}

void Task::HandleMessage() {
  if (Choreographer* choreographer = Choreographer::Current()) choreographer->HandleMessage();
}

void Task::HandlePose(uint32_t corePose) {
  // The task's own core pose is recorded even when no choreographer is current.
  m_corePose = corePose;
  if (Choreographer* choreographer = Choreographer::Current()) choreographer->SetCorePose(corePose);
}

void Task::HandleCycleEnd() {
  if (Choreographer* choreographer = Choreographer::Current()) choreographer->HandleCycleEnd();
}

void Task::DumpPrefix(unsigned int indent) {
  SysPrintMsg("<!> ");
  for (unsigned int level = 0; level < indent; ++level) SysPrintMsg("    ");
}

// ---- NullTask

void* NullTask::operator new(std::size_t size) noexcept {
  // As this operator is noexcept, a null block makes the new expression yield null without running
  // the constructor.
  return AllocatorNullTask::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void NullTask::operator delete(void* block) noexcept { AllocatorNullTask::g_allocator.Free(block); }

TaskPointer NullTask::Create() { return TaskPointer(new NullTask); }

void NullTask::EvalPose(float, float* pose) {
  Choreographer* choreographer = Choreographer::Current();
  if (pose == nullptr || choreographer == nullptr) return;
  if (ORVO::Character::Skeleton* skeleton = choreographer->GetSkeleton()) skeleton->GetStillPose(pose);
}

}  // namespace ORVO::Anim::Pose
