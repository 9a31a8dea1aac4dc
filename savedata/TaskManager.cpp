/*
 * Switches the current task, stacking the interrupted one so that EndTask can resume it.
 */
#include "savedata/Tasks.h"

namespace Veskmc {

void TaskManager::StartTask(Task* task) {
  Task* current = Current();
  if (current != nullptr && mStackDepth < kStackSize) mTaskStack[mStackDepth++] = current;
  // Reset before the release store, so a thread that acquires the pointer sees the task at step 0.
  task->mState = 0;
  task->mSubState = 0;
  mpCurrentTask.store(task, std::memory_order_release);
  if (IsCountedTrcTask(task->mTaskID)) ++mTrcTaskCount;
}

void TaskManager::EndTask(Task* task) {
  Task* resumed = nullptr;
  if (mStackDepth > 0) resumed = mTaskStack[--mStackDepth];
  mpCurrentTask.store(resumed, std::memory_order_release);
  if (task != nullptr && IsCountedTrcTask(task->mTaskID)) --mTrcTaskCount;
}

}  // namespace Veskmc
