/*
 * Builds recursive mutexes from an owner record and a count, with locking and unlocking done under
 * the scheduler mutex. Waiters sleep on the mutex's queue and test the owner again when woken.
 */
#include "platform/os/OSMutex.h"

#include "platform/os/Scheduler.h"

using namespace kestrel::os;

void OSInitMutex(OSMutex* mutex) { *mutex = {}; }

void OSLockMutex(OSMutex* mutex) {
  SchedulerLock lock(SchedulerMutex());
  OSThread* self = CurrentThread()->record;
  while (mutex->thread != nullptr && mutex->thread != self) SleepIn(lock, &mutex->queue);
  mutex->thread = self;
  ++mutex->count;
}

bool OSTryLockMutex(OSMutex* mutex) {
  SchedulerLock lock(SchedulerMutex());
  OSThread* self = CurrentThread()->record;
  if (mutex->thread != nullptr && mutex->thread != self) return false;
  mutex->thread = self;
  ++mutex->count;
  return true;
}

void OSUnlockMutex(OSMutex* mutex) {
  SchedulerLock lock(SchedulerMutex());
  if (mutex->thread != CurrentThread()->record) return;  // not the owner: ignored
  // After two locks the count goes 2, 1, 0, so only the second unlock frees it.
  if (--mutex->count == 0) {
    mutex->thread = nullptr;
    WakeAllIn(&mutex->queue);
  }
}
