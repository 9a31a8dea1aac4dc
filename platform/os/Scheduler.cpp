/*
 * Blocks and wakes threads through priority-ordered queues, and builds the interrupt lock on top
 * of them. One mutex guards the queues, the wake flags and the lock's owner; the wait and wake
 * functions expect the caller to hold it already. A sleeper queues its record and waits on its own
 * condition variable until a waker unlinks it and sets its flag.
 */
#include "platform/os/Scheduler.h"

#include <memory>

#include "platform/host/HostClock.h"

namespace kestrel::os {
namespace {

std::mutex g_scheduler;
thread_local HostThread* t_current = nullptr;
thread_local std::unique_ptr<HostThread> t_adopted;

HostThread* g_interruptOwner = nullptr;
OSThreadQueue g_interruptQueue{};

// Inserts by priority; among equals, in order of arrival.
void Enqueue(OSThreadQueue* queue, OSThread* thread) {
  // Walks back from the tail past larger numbers: a 16 joining 5, 16, 20 lands between 16 and 20.
  OSThread* after = queue->tail;
  while (after != nullptr && after->priority > thread->priority) after = after->link.prev;
  thread->link.prev = after;
  thread->link.next = after ? after->link.next : queue->head;
  if (thread->link.next) thread->link.next->link.prev = thread;
  else queue->tail = thread;
  if (after) after->link.next = thread;
  else queue->head = thread;
  thread->queue = queue;
}

void Dequeue(OSThread* thread) {
  OSThreadQueue* queue = thread->queue;
  if (queue == nullptr) return;
  if (thread->link.prev) thread->link.prev->link.next = thread->link.next;
  else queue->head = thread->link.next;
  if (thread->link.next) thread->link.next->link.prev = thread->link.prev;
  else queue->tail = thread->link.prev;
  thread->link = {};
  thread->queue = nullptr;
}

}  // namespace

std::mutex& SchedulerMutex() { return g_scheduler; }

void KeepCurrentThreadForProcess() {
  CurrentThread();
  if (t_adopted != nullptr) static_cast<void>(t_adopted.release());  // lives as long as the process
}

HostThread* CurrentThread() {
  if (t_current == nullptr) {
    t_adopted = std::make_unique<HostThread>();
    t_adopted->record = &t_adopted->ownRecord;
    t_adopted->ownRecord.host = t_adopted.get();
    t_adopted->ownRecord.state = OS_THREAD_STATE_RUNNING;
    t_adopted->ownRecord.priority = 16;
    t_adopted->handle = pthread_self();
    t_adopted->started = true;
    t_current = t_adopted.get();
  }
  return t_current;
}

void SetCurrentThread(HostThread* thread) { t_current = thread; }

// Takes the scheduler mutex itself, so a caller already holding it would deadlock.
host::ClockOrder CurrentClockOrder() {
  SchedulerLock lock(g_scheduler);
  const HostThread* self = CurrentThread();
  return host::ClockOrder{self->record->priority, self->creation};
}

void SleepIn(SchedulerLock& lock, OSThreadQueue* queue, bool stoppable) {
  HostThread* self = CurrentThread();
  const bool stopped = stoppable && self->stopRequested;
  if (stopped) throw ThreadStopped{};
  // Remembered because the lock is given up for the wait; a stopped thread throws before retaking
  // it.
  const bool heldInterrupts = g_interruptOwner == self;
  if (heldInterrupts) ReleaseInterruptLock();

  Enqueue(queue, self->record);
  self->record->state = OS_THREAD_STATE_WAITING;
  self->woken = false;
  if (self->counted) host::ClockThreadWaiting();
  while (!self->woken && !(stoppable && self->stopRequested)) self->wake.wait(lock);
  // Not woken means stopped while still queued, so the thread unlinks and recounts itself;
  // otherwise the waker has done both.
  if (!self->woken) {
    Dequeue(self->record);
    if (self->counted) host::ClockThreadRunning();
  }
  self->record->state = OS_THREAD_STATE_RUNNING;
  if (stoppable && self->stopRequested) throw ThreadStopped{};
  if (heldInterrupts) TakeInterruptLock(lock);
}

void WakeAllIn(OSThreadQueue* queue) {
  while (OSThread* thread = queue->head) {
    Dequeue(thread);
    HostThread* host = thread->host;
    host->woken = true;
    // Counted as running here, before the thread really resumes, so the clock never sees it as
    // still waiting in between.
    if (host->counted) host::ClockThreadRunning();
    host->wake.notify_one();
  }
}

bool HoldsInterruptLock(HostThread* thread) { return g_interruptOwner == thread; }

void TakeInterruptLock(SchedulerLock& lock) {
  HostThread* self = CurrentThread();
  // Every waiter is woken at a release, so another may have taken the lock first; the loser queues
  // again.
  while (g_interruptOwner != nullptr && g_interruptOwner != self) {
    SleepIn(lock, &g_interruptQueue, false);
  }
  g_interruptOwner = self;
}

void ReleaseInterruptLock() {
  g_interruptOwner = nullptr;
  WakeAllIn(&g_interruptQueue);
}

}  // namespace kestrel::os
