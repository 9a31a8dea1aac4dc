/*
 * Wraps the scheduler's interrupt lock in calls that first test, under the scheduler mutex,
 * whether the calling thread holds it, so taking it twice or releasing it unheld changes nothing.
 */
#include "platform/os/OSInterrupt.h"

#include "platform/os/Scheduler.h"

using namespace kestrel::os;

bool OSDisableInterrupts() {
  SchedulerLock lock(SchedulerMutex());
  if (HoldsInterruptLock(CurrentThread())) return false;
  TakeInterruptLock(lock);
  return true;
}

bool OSEnableInterrupts() {
  SchedulerLock lock(SchedulerMutex());
  if (!HoldsInterruptLock(CurrentThread())) return true;
  ReleaseInterruptLock();
  return false;
}

bool OSRestoreInterrupts(bool enabled) {
  SchedulerLock lock(SchedulerMutex());
  const bool held = HoldsInterruptLock(CurrentThread());
  if (enabled && held) ReleaseInterruptLock();
  return !held;
}
