#pragma once
// Holds one of the library's mutexes for a scope (none when the mutex is missing).

#include "savedata/ConfigSettings.h"

namespace Veskmc {

class TaskLock {
 public:
  explicit TaskLock(IMutex* mutex) : mutex_(mutex) {
    if (mutex_ != nullptr) mutex_->Lock();
  }
  ~TaskLock() {
    if (mutex_ != nullptr) mutex_->Unlock();
  }
  TaskLock(const TaskLock&) = delete;
  TaskLock& operator=(const TaskLock&) = delete;

 private:
  IMutex* mutex_;
};

}  // namespace Veskmc
