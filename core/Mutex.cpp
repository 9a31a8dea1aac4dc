#include "core/Mutex.h"

#include "platform/os/OSTime.h"

int MUTEX_create(MUTEX* mutex) {
  mutex->word = 0;
  OSInitMutex(&mutex->mutex);
  return 1;
}

void MUTEX_destroy(MUTEX* mutex) { mutex->word = 0xDEADBEEF; }

void MUTEX_lock(MUTEX* mutex) { OSLockMutex(&mutex->mutex); }

void MUTEX_unlock(MUTEX* mutex) { OSUnlockMutex(&mutex->mutex); }

namespace ZQ::Thread {

Mutex::Mutex(const MutexParameters* parameters, bool useDefaults) {
  // An uninitialised OS mutex cannot be locked safely on this host; such a mutex is
  // kept unusable instead, and every Lock on it fails.
  if (parameters != nullptr || useDefaults) {
    OSInitMutex(&mutex_);
    usable_ = true;
  }
}

int Mutex::Lock(int timeout) {
  if (!usable_) return -2;
  if (timeout == -1) {
    OSLockMutex(&mutex_);
  } else if (!OSTryLockMutex(&mutex_)) {
    return -2;
  }
  return mutex_.count;
}

int Mutex::Unlock() {
  const int remaining = mutex_.count - 1;
  OSUnlockMutex(&mutex_);
  return remaining;
}

uint32_t GetThreadTime() {
  return static_cast<uint32_t>(OSGetTime() / (OS_TIMER_CLOCK / 1000));
}

}  // namespace ZQ::Thread
