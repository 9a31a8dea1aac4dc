#include "platform/os/OSThread.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/host/HostClock.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSExit.h"
#include "platform/os/Scheduler.h"

namespace kestrel::os {
namespace {

#ifdef KESTREL_SANITIZED
constexpr size_t kMinimumHostStack = 1u << 20;
#else
constexpr size_t kMinimumHostStack = 256u << 10;
#endif

// Every thread this layer created, owned by the scheduler lock. Ended threads
// stay until joined.
std::vector<HostThread*> g_threads;
// The creation order the next created thread takes (the main thread has 0).
uint64_t g_nextCreation = 1;
// The thread that registered as the program's main thread, or null.
const HostThread* g_mainThread = nullptr;

// The host half of a record, or null when the record names no live thread of this
// layer (never created, or ended and forgotten). Under the scheduler lock.
HostThread* HostOf(OSThread* thread) {
  if (thread == nullptr) return nullptr;
  for (HostThread* host : g_threads) {
    if (host->record == thread && thread->host == host) return host;
  }
  return nullptr;
}

void FinishThread(HostThread* self, void* result) {
  SchedulerLock lock(SchedulerMutex());
  if (HoldsInterruptLock(self)) ReleaseInterruptLock();
  self->record->result = result;
  self->record->state = OS_THREAD_STATE_MORIBUND;
  self->ended = true;
  WakeAllIn(&self->record->joinQueue);
  if (self->counted) host::ClockThreadWaiting();
}

void* RunThread(void* argument) {
  auto* self = static_cast<HostThread*>(argument);
  SetCurrentThread(self);
  void* result = nullptr;
  try {
    {
      SchedulerLock lock(SchedulerMutex());
      if (self->stopRequested) throw ThreadStopped{};
    }
    result = self->record->entry(self->record->argument);
  } catch (const ThreadStopped&) {
  } catch (const ThreadExited& exited) {
    result = exited.result;
  }
  // A step of the exit chain may stop the very thread running it; the program
  // still ends.
  OSContinueExitOnThisThread();
  FinishThread(self, result);
  return nullptr;
}

// Forgets ended threads that nobody will join: detached ones, and those already
// joined. Their records may be gone already, so they are not touched. Under the
// scheduler lock.
void ReapEndedThreads() {
  auto ended = std::remove_if(g_threads.begin(), g_threads.end(), [](HostThread* t) {
    const bool detached = (t->ownRecord.attributes & OS_THREAD_ATTR_DETACH) != 0;
    if (!t->ended || !(detached || t->joined)) return false;
    if (t->started && !t->joined) pthread_join(t->handle, nullptr);
    delete t;
    return true;
  });
  g_threads.erase(ended, g_threads.end());
}

bool StartHostThread(HostThread* host) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  const size_t stack = std::max<size_t>(kMinimumHostStack, host->record->stackSize);
  pthread_attr_setstacksize(&attributes, stack);
  const bool ok = pthread_create(&host->handle, &attributes, RunThread, host) == 0;
  pthread_attr_destroy(&attributes);
  return ok;
}

}  // namespace
}  // namespace kestrel::os

using namespace kestrel::os;

void OSInitThreadQueue(OSThreadQueue* queue) { *queue = {}; }

bool OSCreateThread(OSThread* thread, OSThreadEntry entry, void* argument, void* stackTop,
                    uint32_t stackSize, int32_t priority, uint16_t attributes) {
  if (thread == nullptr || entry == nullptr || priority < OS_PRIORITY_MIN ||
      priority > OS_PRIORITY_MAX) {
    return false;
  }
  SchedulerLock lock(SchedulerMutex());
  ReapEndedThreads();
  auto* host = new HostThread();
  host->record = thread;
  host->creation = g_nextCreation++;
  host->ownRecord.attributes = attributes;  // kept for reaping after the record is gone
  *thread = {};
  thread->state = OS_THREAD_STATE_READY;
  thread->attributes = attributes;
  thread->suspendCount = 1;
  thread->priority = priority;
  thread->stackTop = stackTop;
  thread->stackSize = stackSize;
  thread->entry = entry;
  thread->argument = argument;
  thread->host = host;
  g_threads.push_back(host);
  return true;
}

int32_t OSResumeThread(OSThread* thread) {
  SchedulerLock lock(SchedulerMutex());
  HostThread* host = HostOf(thread);
  if (host == nullptr) return 0;
  const int32_t before = thread->suspendCount;
  if (before > 0 && --thread->suspendCount == 0 && !host->started) {
    host->started = true;
    host->counted = true;
    thread->state = OS_THREAD_STATE_RUNNING;
    kestrel::host::ClockThreadRunning();  // counted now, so time cannot pass it by
    if (!StartHostThread(host)) {
      std::fprintf(stderr, "kestrel: the host refused a thread\n");
      kestrel::host::ClockThreadWaiting();
      host->ended = host->joined = true;
      thread->state = OS_THREAD_STATE_MORIBUND;
    }
  }
  return before;
}

void OSCancelThread(OSThread* thread) {
  HostThread* self = CurrentThread();
  if (thread == nullptr || thread == self->record) throw ThreadStopped{};
  SchedulerLock lock(SchedulerMutex());
  HostThread* host = HostOf(thread);
  if (host == nullptr || host->ended) return;
  host->stopRequested = true;
  if (!host->started) {
    host->ended = host->joined = true;
    thread->state = OS_THREAD_STATE_NONE;
    return;
  }
  host->wake.notify_one();
}

void OSExitThread(void* result) { throw ThreadExited{result}; }

bool OSJoinThread(OSThread* thread, void** result) {
  SchedulerLock lock(SchedulerMutex());
  HostThread* host = HostOf(thread);
  if (host == nullptr || !host->started) return false;
  while (!host->ended) SleepIn(lock, &thread->joinQueue);
  if (result) *result = thread->result;
  if (!host->joined) {
    pthread_join(host->handle, nullptr);  // it has ended: this returns at once
    host->joined = true;
  }
  return true;
}

bool OSIsThreadTerminated(OSThread* thread) {
  SchedulerLock lock(SchedulerMutex());
  return thread->state == OS_THREAD_STATE_MORIBUND || thread->state == OS_THREAD_STATE_NONE;
}

OSThread* OSGetCurrentThread() {
  SchedulerLock lock(SchedulerMutex());
  return CurrentThread()->record;
}

bool OSSetThreadPriority(OSThread* thread, int32_t priority) {
  if (priority < OS_PRIORITY_MIN || priority > OS_PRIORITY_MAX) return false;
  SchedulerLock lock(SchedulerMutex());
  if (thread == nullptr) thread = CurrentThread()->record;
  thread->priority = priority;
  return true;
}

int32_t OSGetThreadPriority(OSThread* thread) {
  SchedulerLock lock(SchedulerMutex());
  if (thread == nullptr) thread = CurrentThread()->record;
  return thread->priority;
}

void OSYieldThread() { sched_yield(); }

void OSSleepThread(OSThreadQueue* queue) {
  SchedulerLock lock(SchedulerMutex());
  SleepIn(lock, queue);
}

void OSWakeupThread(OSThreadQueue* queue) {
  SchedulerLock lock(SchedulerMutex());
  WakeAllIn(queue);
}

void OSRegisterMainThread() {
  SchedulerLock lock(SchedulerMutex());
  HostThread* self = CurrentThread();
  if (self->counted) return;
  // The program's stop runs from exit handlers, after the main thread's own storage.
  KeepCurrentThreadForProcess();
  self->counted = true;
  self->creation = 0;
  g_mainThread = self;
  kestrel::host::ClockThreadRunning();
}

// An alarm due now fires only once every platform thread waits, and moves no time.
void OSWaitForOtherThreads() {
  if (kestrel::host::ClockRunsVirtual()) OSSleepForTicks(0);
}

bool OSIsMainThread() {
  SchedulerLock lock(SchedulerMutex());
  return g_mainThread != nullptr && CurrentThread() == g_mainThread;
}

void OSStopAllThreads() {
  HostThread* self;
  std::vector<HostThread*> toJoin;
  {
    SchedulerLock lock(SchedulerMutex());
    self = CurrentThread();
    for (HostThread* host : g_threads) {
      if (host == self || host->joined) continue;
      if (!host->started) {
        host->ended = host->joined = true;
        continue;
      }
      host->stopRequested = true;
      host->wake.notify_one();
      toJoin.push_back(host);
    }
  }
  // Joined without the lock: the stopping threads need it to finish.
  for (HostThread* host : toJoin) {
    pthread_join(host->handle, nullptr);
    SchedulerLock lock(SchedulerMutex());
    host->joined = true;
  }
  SchedulerLock lock(SchedulerMutex());
  ReapEndedThreads();
}
