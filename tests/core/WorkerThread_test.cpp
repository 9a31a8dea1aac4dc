#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/CoreThread.h"
#include "core/Thread.h"
#include "platform/os/OSThread.h"

namespace {

constexpr uint32_t kWorkerStack = 98304;  // as the game's two workers

// Sleeps on the platform clock so the worker's passes can run; bounded so that a
// broken worker fails the test instead of hanging it.
template <class Predicate>
bool WaitFor(Predicate done) {
  for (int i = 0; i < 5000; ++i) {
    if (done()) return true;
    THREAD_yield(1);
  }
  return done();
}

// What the callbacks saw, written on the worker and read by the test.
struct CallLog {
  std::mutex mutex;
  std::vector<std::string> lines;

  void Add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex);
    return lines;
  }
};

struct Job {
  CallLog* log;
  const char* name;
  Thread* expectedOwner;
  std::atomic<int32_t> osPriority{-1};
};

void Record(ThreadJob* job, const char* step) {
  auto* data = static_cast<Job*>(job->userData);
  const bool owned = job->owner == data->expectedOwner;
  data->log->Add(std::string(step) + " " + data->name + (owned ? "" : " (wrong owner)"));
}
void Before(ThreadJob* job) { Record(job, "before"); }
void Work(ThreadJob* job) {
  static_cast<Job*>(job->userData)->osPriority = OSGetThreadPriority(nullptr);
  Record(job, "work");
}
void After(ThreadJob* job) { Record(job, "after"); }

uint32_t WordAt(const void* base, size_t offset) {
  uint32_t word;
  std::memcpy(&word, static_cast<const uint8_t*>(base) + offset, sizeof word);
  return word;
}

}  // namespace

TEST(WorkerThread, InitPaintsTheStackAndIdlesAtTheLowestPriority) {
  Thread worker;
  EXPECT_EQ(worker.DeInit(), 0);  // never initialised
  EXPECT_EQ(worker.Add(Work, nullptr, -3, nullptr, nullptr), -1);
  ASSERT_EQ(worker.Init(1, kWorkerStack), 1);
  worker.SetName("Background");
  EXPECT_EQ(worker.Init(1, kWorkerStack), 0);  // a second Init changes nothing
  EXPECT_EQ(worker.GetJobCount(), 1);

  const auto base = reinterpret_cast<uintptr_t>(worker.GetStackBase());
  EXPECT_EQ(base % 32, 0u);
  ASSERT_EQ(reinterpret_cast<uintptr_t>(worker.GetStackEnd()) - base, kWorkerStack);
  size_t unpainted = 0;
  for (size_t offset = 0; offset < kWorkerStack; offset += 4) {
    unpainted += WordAt(worker.GetStackBase(), offset) != Thread::kStackPaint;
  }
  EXPECT_EQ(unpainted, 0u);

  EXPECT_EQ(OSGetThreadPriority(worker.GetOSThread()), OS_PRIORITY_MAX);
  EXPECT_EQ(worker.GetFreeCount(), 1);
  EXPECT_EQ(worker.DeInit(), 1);
  EXPECT_TRUE(THREAD_testexit(worker.GetOSThread()));
  EXPECT_FALSE(worker.IsInitialised());
  EXPECT_EQ(worker.GetStackBase(), nullptr);
  EXPECT_EQ(worker.DeInit(), 0);
}

TEST(WorkerThread, JobsRunInOrderAndSkipMissingCallbacks) {
  Thread worker;
  ASSERT_EQ(worker.Init(4, kWorkerStack), 1);
  CallLog log;
  Job a{&log, "A", &worker}, b{&log, "B", &worker}, c{&log, "C", &worker};
  EXPECT_EQ(worker.Add(Work, &a, -3, Before, After), 0);
  EXPECT_EQ(worker.Add(Work, &b, -3, nullptr, nullptr), 0);
  EXPECT_EQ(worker.Add(Work, &c, -3, Before, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return worker.GetFreeCount() == 4; }));
  const std::vector<std::string> expected = {"before A", "work A",   "after A",
                                             "work B",   "before C", "work C"};
  EXPECT_EQ(log.Lines(), expected);
  EXPECT_EQ(worker.DeInit(), 1);
}

TEST(WorkerThread, EachJobRunsAtItsPriorityAndTheWorkerReturnsToIdle) {
  Thread worker;
  ASSERT_EQ(worker.Init(3, kWorkerStack), 1);
  CallLog log;
  const struct {
    int core;
    int32_t os;
  } cases[] = {{2, 5}, {-3, 31}, {7, 16}};  // out of range counts as 0
  Job jobs[3] = {{&log, "0", &worker}, {&log, "1", &worker}, {&log, "2", &worker}};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(worker.Add(Work, &jobs[i], cases[i].core, nullptr, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return worker.GetFreeCount() == 3; }));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(jobs[i].osPriority.load(), cases[i].os) << cases[i].core;
  EXPECT_EQ(OSGetThreadPriority(worker.GetOSThread()), OS_PRIORITY_MAX);
  EXPECT_EQ(worker.DeInit(), 1);
}

namespace {

// A job that holds the worker until the test lets it go.
struct HeldJob {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<int> abortSeen{-1};
  std::atomic<bool> afterRan{false};
};

void HeldWork(ThreadJob* job) {
  auto* held = static_cast<HeldJob*>(job->userData);
  held->started = true;
  while (!held->release) THREAD_yield(1);
  held->abortSeen = job->abort.load();
}
void HeldAfter(ThreadJob* job) { static_cast<HeldJob*>(job->userData)->afterRan = true; }

}  // namespace

TEST(WorkerThread, OneRecordRefusesASecondJobAndAbortedJobsStillFinish) {
  Thread worker;
  ASSERT_EQ(worker.Init(1, kWorkerStack), 1);
  worker.SetName("MemoryCard");
  HeldJob first;
  ASSERT_EQ(worker.Add(HeldWork, &first, -3, nullptr, HeldAfter), 0);
  ASSERT_TRUE(WaitFor([&] { return first.started.load(); }));
  ASSERT_NE(worker.GetCurrentJob(), nullptr);
  EXPECT_EQ(worker.GetCurrentJob()->userData, &first);

  HeldJob second;
  EXPECT_EQ(worker.Add(HeldWork, &second, -3, nullptr, HeldAfter), -1);
  worker.AbortAll();
  first.release = true;
  ASSERT_TRUE(WaitFor([&] { return worker.GetFreeCount() == 1; }));
  EXPECT_EQ(first.abortSeen.load(), 1);
  EXPECT_TRUE(first.afterRan);
  EXPECT_TRUE(WaitFor([&] { return worker.GetCurrentJob() == nullptr; }));

  // The record is free again, with its abort flag cleared by Add.
  second.release = true;
  ASSERT_EQ(worker.Add(HeldWork, &second, -3, nullptr, HeldAfter), 0);
  ASSERT_TRUE(WaitFor([&] { return second.afterRan.load(); }));
  EXPECT_EQ(second.abortSeen.load(), 0);
  EXPECT_TRUE(second.started);
  EXPECT_EQ(worker.DeInit(), 1);
}

namespace {

// A job that polls, in ticks, for state only its owner moves on, as the level load's
// background job waits for the main thread. It gives up after a bound so that a
// worker that cannot be stopped fails the test instead of hanging it.
struct OwnerBoundJob {
  static constexpr int kPassBound = 2000;
  std::atomic<bool> started{false};
  std::atomic<bool> ownerDone{false};
  std::atomic<int> passes{0};
  std::atomic<bool> ranOut{false};
};

void OwnerBoundWork(ThreadJob* job) {
  auto* bound = static_cast<OwnerBoundJob*>(job->userData);
  bound->started = true;
  while (!bound->ownerDone) {
    if (++bound->passes > OwnerBoundJob::kPassBound) {
      bound->ranOut = true;
      return;
    }
    THREAD_yieldticks(20);
  }
}

}  // namespace

// The owner stops the worker while a job waits for the owner itself (power pressed
// during a level load): the job ends at its next wait instead of holding DeInit.
TEST(WorkerThread, DeInitStopsAJobThatWaitsForItsOwner) {
  Thread worker;
  ASSERT_EQ(worker.Init(1, kWorkerStack), 1);
  OwnerBoundJob job;
  ASSERT_EQ(worker.Add(OwnerBoundWork, &job, -3, nullptr, nullptr), 0);
  ASSERT_TRUE(WaitFor([&] { return job.started.load(); }));
  EXPECT_EQ(worker.DeInit(), 1);
  EXPECT_TRUE(THREAD_testexit(worker.GetOSThread()));
  EXPECT_FALSE(job.ranOut) << "DeInit waited " << job.passes << " passes for the job";
  EXPECT_FALSE(worker.IsInitialised());
}
