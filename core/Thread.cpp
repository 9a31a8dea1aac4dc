#include "core/Thread.h"

#include <climits>
#include <new>

#include "core/CoreThread.h"
#include "core/VOP.h"

namespace {

constexpr uint32_t kClassAlignFlag = 0x400;
constexpr int32_t kStackAlignment = 16;  // the allocator raises it to 32

}  // namespace

Thread::Thread() { Reset(); }

Thread::~Thread() { DeInit(); }

int Thread::Init(int32_t jobCount, uint32_t stackSize) {
  if (initialised_) return 0;
  const int64_t recordBytes = int64_t{jobCount} * int64_t{sizeof(ThreadJob)};
  const int64_t slotBytes = 2 * int64_t{jobCount} * int64_t{sizeof(ThreadJob*)};
  if (jobCount < 1 || stackSize == 0 || stackSize > uint32_t{INT32_MAX} ||
      recordBytes > INT32_MAX || slotBytes > INT32_MAX) {
    return 0;
  }
  jobCount_ = jobCount;
  stackSize_ = stackSize;

  jobs_ = static_cast<ThreadJob*>(
      VOP_alloc("Thread jobs", static_cast<int32_t>(recordBytes), kClassAlignFlag));
  queueSlots_ = static_cast<ThreadJob**>(
      VOP_alloc("Thread job queues", static_cast<int32_t>(slotBytes), kClassAlignFlag));
  stackBase_ = VOP_allocalign("Thread stack", static_cast<int32_t>(stackSize), kStackAlignment,
                              kClassAlignFlag);
  if (jobs_ == nullptr || queueSlots_ == nullptr || stackBase_ == nullptr) {
    FreeMemory();
    Reset();
    return 0;
  }
  stackEnd_ = static_cast<uint8_t*>(stackBase_) + stackSize;
  VOP_intfill(stackBase_, static_cast<int32_t>(stackSize), kStackPaint);

  pending_ = JobQueue{queueSlots_, jobCount, 0, 0};
  pendingCount_.store(0, std::memory_order_release);
  free_ = JobQueue{queueSlots_ + jobCount, jobCount, 0, 0};

  // The mutex exists before any queue operation and before the worker can run.
  MUTEX_create(&queueMutex_);
  for (int32_t i = 0; i < jobCount; ++i) {
    ThreadJob* job = new (&jobs_[i]) ThreadJob{};
    job->status = i;
    PushFree(job);
  }

  // Cleared here so that a worker stopped by DeInit can be started again.
  quit_.store(0, std::memory_order_release);
  initialised_ = 1;
  if (!THREAD_createparam(&thread_, &Thread::ThreadMain, this, stackBase_, stackSize_,
                          kIdlePriority)) {
    MUTEX_destroy(&queueMutex_);
    FreeMemory();
    Reset();
    return 0;
  }
  return 1;
}

int Thread::Add(ThreadJobCallback work, void* userData, int corePriority, ThreadJobCallback before,
                ThreadJobCallback after) {
  if (!initialised_) return -1;
  ThreadJob* job = PopFree();
  if (job == nullptr) return -1;
  job->work = work;
  job->before = before;
  job->after = after;
  job->owner = this;
  job->userData = userData;
  job->status = 0;
  job->priority = corePriority;
  job->abort.store(0, std::memory_order_relaxed);
  // Read before the record is handed over: from then on it belongs to the worker.
  const int status = job->status;
  PushPending(job);
  return status;
}

void Thread::AbortAll() {
  for (int32_t i = 0; i < jobCount_; ++i) jobs_[i].abort.store(1, std::memory_order_release);
}

int Thread::DeInit() {
  if (!initialised_) return 0;
  AbortAll();
  quit_.store(1, std::memory_order_release);
  // Asked to stop before it is waited for: a job may be waiting for this very thread
  // (the level load's job polls for state the main thread moves on), so it ends at
  // its next platform wait instead of holding the owner here for ever.
  THREAD_destroy(&thread_);
  THREAD_waitexit(&thread_);
  FreeMemory();
  MUTEX_destroy(&queueMutex_);
  Reset();
  return 1;
}

void Thread::Reset() {
  stackBase_ = nullptr;
  stackEnd_ = nullptr;
  jobs_ = nullptr;
  queueSlots_ = nullptr;
  pending_ = JobQueue{};
  pendingCount_.store(0, std::memory_order_release);
  free_ = JobQueue{};
  currentJob_.store(nullptr, std::memory_order_release);
  jobCount_ = 0;
  stackSize_ = 0;
  initialised_ = 0;
}

ThreadJob* Thread::PopPending() {
  MUTEX_lock(&queueMutex_);
  ThreadJob* job = Pop(pending_);
  pendingCount_.store(pending_.count, std::memory_order_release);
  MUTEX_unlock(&queueMutex_);
  return job;
}

ThreadJob* Thread::PopFree() {
  MUTEX_lock(&queueMutex_);
  ThreadJob* job = Pop(free_);
  MUTEX_unlock(&queueMutex_);
  return job;
}

void Thread::PushPending(ThreadJob* job) {
  MUTEX_lock(&queueMutex_);
  Push(pending_, job);
  pendingCount_.store(pending_.count, std::memory_order_release);
  MUTEX_unlock(&queueMutex_);
}

void Thread::PushFree(ThreadJob* job) {
  MUTEX_lock(&queueMutex_);
  Push(free_, job);
  MUTEX_unlock(&queueMutex_);
}

int32_t Thread::GetFreeCount() {
  if (!initialised_) return 0;
  MUTEX_lock(&queueMutex_);
  const int32_t count = free_.count;
  MUTEX_unlock(&queueMutex_);
  return count;
}

// Whether an idle worker has something to look at: a pending job or the quit flag.
// Asked from the clock's thread, so it reads the atomics only.
bool Thread::HasWork(void* thread) {
  const auto* self = static_cast<const Thread*>(thread);
  return self->quit_.load(std::memory_order_acquire) != 0 ||
         self->pendingCount_.load(std::memory_order_acquire) != 0;
}

// The worker's loop. Each pass runs at most one job, then drops to the lowest
// priority and sleeps briefly, so an idle worker takes time only from the idle system.
// The sleep is renewed in kIdleTicks steps until a step ends with work there; the
// worker wakes then, at the step it would have found the work by waking each time.
// The pending queue is taken under the mutex only (PopPending): Add changes it from
// the owner's thread at any moment.
void* Thread::ThreadMain(void* argument) {
  auto* self = static_cast<Thread*>(argument);
  while (self->quit_.load(std::memory_order_acquire) == 0) {
    self->currentJob_.store(nullptr, std::memory_order_release);
    if (ThreadJob* job = self->PopPending()) self->RunJob(job);
    self->currentJob_.store(nullptr, std::memory_order_release);
    THREAD_setpriority(THREAD_CURRENT, kIdlePriority);
    THREAD_yieldticksuntil(kIdleTicks, &Thread::HasWork, self);
  }
  THREAD_exit();
}

void Thread::RunJob(ThreadJob* job) {
  const int remembered = THREAD_getpriority(THREAD_CURRENT);
  currentJob_.store(job, std::memory_order_release);
  THREAD_setpriority(THREAD_CURRENT, job->priority);
  if (job->before) job->before(job);
  if (job->work) job->work(job);
  if (job->after) job->after(job);
  THREAD_setpriority(THREAD_CURRENT, remembered);
  PushFree(job);
}

void Thread::FreeMemory() {
  if (jobs_ != nullptr) VOP_free(jobs_);
  if (queueSlots_ != nullptr) VOP_free(queueSlots_);
  if (stackBase_ != nullptr) VOP_free(stackBase_);
  jobs_ = nullptr;
  queueSlots_ = nullptr;
  stackBase_ = nullptr;
}

// The rings hold at most the job count, which is every record there is, so a push
// never finds its ring full.
void Thread::Push(JobQueue& queue, ThreadJob* job) {
  if (queue.count >= queue.capacity) return;
  queue.slots[(queue.head + queue.count) % queue.capacity] = job;
  ++queue.count;
}

ThreadJob* Thread::Pop(JobQueue& queue) {
  if (queue.count == 0) return nullptr;
  ThreadJob* job = queue.slots[queue.head];
  queue.head = (queue.head + 1) % queue.capacity;
  --queue.count;
  return job;
}
