#pragma once
// Inside the OS layer: the one lock every wait, wake and interrupt-lock change of
// the layer is made under, and the host half of each thread. Not for other folders.

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/host/HostClock.h"
#include "platform/os/OSThread.h"

namespace kestrel::os {

struct HostThread {
  OSThread* record = nullptr;
  OSThread ownRecord{};  // the record of a thread this layer did not create
  pthread_t handle{};
  bool started = false;
  bool ended = false;
  bool joined = false;
  bool counted = false;  // counts as a platform thread for the virtual clock
  bool woken = false;
  bool stopRequested = false;
  // Creation order among platform threads: 0 for the program's main thread, counting
  // up for created ones, kAdoptedCreation for other host threads.
  uint64_t creation = kAdoptedCreation;
  std::condition_variable wake;

  static constexpr uint64_t kAdoptedCreation = UINT64_MAX;
};

// Thrown inside a thread asked to stop, caught where the thread began.
struct ThreadStopped {};
struct ThreadExited {
  void* result;
};

using SchedulerLock = std::unique_lock<std::mutex>;

std::mutex& SchedulerMutex();

// The calling thread's host half; a thread this layer did not create is adopted
// (not counted for the clock) on its first call.
HostThread* CurrentThread();
void SetCurrentThread(HostThread* thread);
// Keeps the calling thread's adopted host half for the rest of the process, so that
// exit handlers, which run after the thread's own storage is gone, still find it.
void KeepCurrentThreadForProcess();
// The calling thread's place among threads that run at one clock instant, for the
// clock's ordering of events scheduled at the same instant.
host::ClockOrder CurrentClockOrder();

// Under the scheduler lock. SleepIn waits in the queue until woken, releasing the
// interrupt lock meanwhile when the caller holds it. A stoppable wait throws
// ThreadStopped when the thread is asked to stop; waits for the interrupt lock are
// not stoppable, so clean-up code can always take it.
void SleepIn(SchedulerLock& lock, OSThreadQueue* queue, bool stoppable = true);
void WakeAllIn(OSThreadQueue* queue);

// The interrupt lock, under the scheduler lock.
bool HoldsInterruptLock(HostThread* thread);
void TakeInterruptLock(SchedulerLock& lock);
void ReleaseInterruptLock();

}  // namespace kestrel::os
