#pragma once
// The platform layer's mutexes: recursive, so the owner may lock again.

#include <cstdint>

#include "platform/os/OSMutex.h"

struct MUTEX {
  uint32_t word;  // 0xDEADBEEF once destroyed
  OSMutex mutex;
};

int MUTEX_create(MUTEX* mutex);  // returns 1
void MUTEX_destroy(MUTEX* mutex);
void MUTEX_lock(MUTEX* mutex);
void MUTEX_unlock(MUTEX* mutex);

namespace ZQ::Thread {

struct MutexParameters {
  bool interProcess = false;  // no effect here
  const char* name = nullptr;
};

// The threading library's mutex over one OS mutex.
class Mutex {
 public:
  // With no parameters and useDefaults set, the defaults are used; with no
  // parameters and useDefaults clear the mutex is left unusable (every Lock fails).
  explicit Mutex(const MutexParameters* parameters = nullptr, bool useDefaults = true);

  // Timeout -1 waits; any other value tries once and gives -2 when another thread
  // holds the mutex. Otherwise the result is the lock count.
  int Lock(int timeout = -1);
  // The lock count less one.
  int Unlock();

 private:
  OSMutex mutex_{};
  bool usable_ = false;
};

// The OS time in milliseconds.
uint32_t GetThreadTime();

}  // namespace ZQ::Thread
