#pragma once
// A worker thread that runs queued jobs one at a time, in the order they were added,
// each at a priority of its own. The game object owns two: "Background" (the fix-up
// phases of a level load) and "MemoryCard" (save-data jobs).
//
// Job records are allocated once, in Init, and circulate between a free queue and a
// pending queue; a record is always in exactly one of them or in the hands of the
// worker as the current job. Both queues are changed only under the queue mutex.
//
// Threads: Add, AbortAll, Init and DeInit are called by the owner (the main thread);
// the callbacks run on the worker. Callbacks hand results back through state the
// owner polls.

#include <atomic>
#include <cstdint>

#include "core/ClassAllocation.h"
#include "core/Mutex.h"
#include "platform/os/OSThread.h"

class Thread;
struct ThreadJob;

using ThreadJobCallback = void (*)(ThreadJob* job);

// One job record.
struct ThreadJob {
  ThreadJobCallback work = nullptr;
  ThreadJobCallback before = nullptr;  // called first, may be null
  ThreadJobCallback after = nullptr;   // called last, may be null
  Thread* owner = nullptr;
  void* userData = nullptr;
  int32_t status = 0;    // the record's index after Init, 0 once added
  int32_t priority = 0;  // core priority (-3..3) the job runs at
  // Set by AbortAll on the owner's thread, read by callbacks on the worker: a job
  // may test it to stop early.
  std::atomic<uint8_t> abort{0};
};

class Thread {
  CORE_CLASS_ALLOCATION(0x400)

 public:
  static constexpr uint32_t kStackPaint = 0xBAD4C0DE;
  static constexpr int kIdlePriority = -3;  // the lowest core priority
  // Each idle pass sleeps in steps of this many OS time-base ticks (the platform
  // sleeps at least a millisecond) until a step ends with work to look at.
  static constexpr int64_t kIdleTicks = 10;

  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Allocates the job records and the stack (painted with kStackPaint) and starts
  // the worker, idle at the lowest priority. 0 when already initialised, or when
  // the memory or the thread cannot be had (nothing is kept then); else 1.
  int Init(int32_t jobCount, uint32_t stackSize);
  // Queues a job and returns its status word (0); -1 when no record is free.
  int Add(ThreadJobCallback work, void* userData, int corePriority, ThreadJobCallback before,
          ThreadJobCallback after);
  // Sets the abort flag of every record, free or queued. Queued jobs still run.
  void AbortAll();
  // Stops the worker and frees its memory: 0 when not initialised, else 1. The
  // worker is asked to stop, then waited for: a job still running ends at its next
  // platform wait (unwound there; its after callback does not run), a job that does
  // not wait runs to its end.
  int DeInit();
  // Clears the stack, record and current-job fields, the counts and the
  // initialised flag (memory is not freed: DeInit does that).
  void Reset();

  // The queue operations, each under the queue mutex. Pops give null when empty.
  ThreadJob* PopPending();
  ThreadJob* PopFree();
  void PushPending(ThreadJob* job);
  void PushFree(ThreadJob* job);

  // The name is set by the owner after Init ("Background", "MemoryCard").
  void SetName(const char* name) { name_ = name; }
  const char* GetName() const { return name_; }
  bool IsInitialised() const { return initialised_ != 0; }
  // The job the worker is running; null when idle. Read from any thread.
  ThreadJob* GetCurrentJob() const { return currentJob_.load(std::memory_order_acquire); }
  // Records in the free queue, under the queue mutex.
  int32_t GetFreeCount();
  OSThread* GetOSThread() { return &thread_; }
  void* GetStackBase() const { return stackBase_; }
  void* GetStackEnd() const { return stackEnd_; }
  int32_t GetJobCount() const { return jobCount_; }
  uint32_t GetStackSize() const { return stackSize_; }

 private:
  // A first-in first-out ring of record pointers, sized to the job count.
  struct JobQueue {
    ThreadJob** slots = nullptr;
    int32_t capacity = 0;
    int32_t head = 0;
    int32_t count = 0;
  };

  static void* ThreadMain(void* argument);
  static bool HasWork(void* thread);
  void RunJob(ThreadJob* job);
  void FreeMemory();
  static void Push(JobQueue& queue, ThreadJob* job);
  static ThreadJob* Pop(JobQueue& queue);

  MUTEX queueMutex_{};  // guards pending_ and free_
  OSThread thread_{};
  const char* name_ = nullptr;
  void* stackBase_ = nullptr;
  void* stackEnd_ = nullptr;
  ThreadJob* jobs_ = nullptr;  // jobCount_ records, one block
  std::atomic<ThreadJob*> currentJob_{nullptr};
  JobQueue pending_;
  JobQueue free_;
  ThreadJob** queueSlots_ = nullptr;  // storage of both rings, one block
  int32_t jobCount_ = 0;
  uint32_t stackSize_ = 0;
  uint8_t initialised_ = 0;       // owner's thread only
  std::atomic<uint8_t> quit_{0};  // set by the owner, read by the worker
  // pending_.count as of the last change under the queue mutex, for the idle worker's
  // look from the clock's thread.
  std::atomic<int32_t> pendingCount_{0};
};
