/*
 * Runs real threads through the THREAD_ calls and a mutex, and checks priorities, exits, sleeps
 * and lock results against exact values. A test that creates a thread gives it a static OSThread
 * and an 8192-byte stack, and waits for its exit before returning. What a thread saw comes back to
 * the test in atomics. The sleep tests compare OSGetTime differences for equality, so they need a
 * clock that advances by the sleeps and not by the time the test takes to run.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/CoreThread.h"
#include "core/Mutex.h"
#include "core/Signal.h"
#include "platform/os/OSTime.h"

TEST(CoreThread, PriorityScaleMapsBothWays) {
  // The last two entries, 7 and -4, lie outside the scale of 3 to -3 and get 16, the same as
  // priority 0.
  const int core[] = {3, 2, 1, 0, -1, -2, -3, 7, -4};
  const int32_t os[] = {0, 5, 10, 16, 20, 25, 31, 16, 16};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(THREAD_OSPriority(core[i]), os[i]) << core[i];
  // The way back maps ranges: OS priorities 1 to 5 give 2 and 6 to 10 give 1, so 10 is still 1
  // while 11 is already 0.
  const struct {
    int32_t os;
    int core;
  } back[] = {{0, 3}, {1, 2}, {5, 2}, {6, 1}, {10, 1}, {11, 0}, {16, 0},
              {17, -1}, {18, -1}, {20, -1}, {21, -2}, {25, -2}, {26, -3}, {31, -3}};
  for (const auto& c : back) EXPECT_EQ(THREAD_CorePriority(c.os), c.core) << c.os;
}

TEST(CoreThread, CreatedThreadRunsAtItsPriorityAndIsWaitedFor) {
  THREAD_init();
  // Static, so that the captureless lambda, which has to convert to a plain function pointer, can
  // use them.
  static OSThread thread;
  static uint8_t stack[8192];
  static std::atomic<int> seenPriority{99};
  static std::atomic<bool> isCurrent{false};
  ASSERT_EQ(THREAD_createparam(
                &thread,
                [](void*) -> void* {
                  seenPriority = THREAD_getpriority(THREAD_CURRENT);
                  isCurrent = THREAD_iscurrent(&thread) && !THREAD_iscurrent(nullptr);
                  return nullptr;
                },
                nullptr, stack, sizeof stack, -2),
            1);
  EXPECT_EQ(THREAD_waitexit(&thread), 1);
  EXPECT_TRUE(THREAD_testexit(&thread));
  EXPECT_EQ(seenPriority.load(), -2);
  EXPECT_TRUE(isCurrent);
  EXPECT_EQ(THREAD_destroy(&thread), 1);  // already ended
  EXPECT_EQ(THREAD_destroy(nullptr), 0);
}

TEST(CoreThread, DestroyStopsAThreadWaitingOnASignal) {
  static OSThread thread;
  static uint8_t stack[8192];
  static SIGNAL never;
  SIGNAL_create(&never);
  ASSERT_EQ(THREAD_createparam(
                &thread, [](void*) -> void* { SIGNAL_wait(&never); return nullptr; }, nullptr,
                stack, sizeof stack, 0),
            1);
  THREAD_yield(5);  // it is waiting now
  EXPECT_FALSE(THREAD_testexit(&thread));
  // Nothing signals never, so the destroy is what ends the thread; without it the wait below would
  // not return.
  THREAD_destroy(&thread);
  THREAD_waitexit(&thread);
  EXPECT_TRUE(THREAD_testexit(&thread));
}

TEST(CoreThread, YieldSleepsOnTheClockAndZeroOnlyYields) {
  const OSTime start = OSGetTime();
  THREAD_yield(0);
  EXPECT_EQ(OSGetTime(), start);  // no alarm was armed
  THREAD_yield(5);
  EXPECT_EQ(OSGetTime() - start, OSMillisecondsToTicks(5));
  const OSTime before = OSGetTime();
  THREAD_yieldticks(10);  // a console busy wait: at least a millisecond here
  EXPECT_EQ(OSGetTime() - before, OSMillisecondsToTicks(1));
}

// What a looking sleeper saw: how often it was asked, and when its thread woke.
struct LookingSleeper {
  std::atomic<bool> work{false};
  std::atomic<int> looks{0};
  // Stays -1 until Run gets past its sleep, so -1 means the thread has not woken.
  std::atomic<OSTime> woke{-1};

  static bool Ready(void* context) {
    auto* sleeper = static_cast<LookingSleeper*>(context);
    ++sleeper->looks;
    return sleeper->work.load();
  }
  static void* Run(void* context) {
    auto* sleeper = static_cast<LookingSleeper*>(context);
    THREAD_yieldticksuntil(10, Ready, sleeper);  // steps of a millisecond
    sleeper->woke = OSGetTime();
    return nullptr;
  }
};

TEST(CoreThread, LookingSleepWakesOnlyAtTheFirstStepThatEndsWithWork) {
  static OSThread thread;
  static uint8_t stack[8192];
  LookingSleeper sleeper;
  const OSTime start = OSGetTime();
  ASSERT_EQ(THREAD_createparam(&thread, LookingSleeper::Run, &sleeper, stack, sizeof stack, -3), 1);
  // Five and a half milliseconds end between two steps: the looks at 1 to 5 ms are over and the
  // one at 6 ms is still to come.
  THREAD_yieldticks(OSMillisecondsToTicks(5) + OSMillisecondsToTicks(1) / 2);
  EXPECT_EQ(sleeper.woke.load(), -1);
  EXPECT_EQ(sleeper.looks.load(), 5);
  sleeper.work = true;  // found at the sixth step, as a thread waking every step would
  // The thread holds a pointer to the local sleeper, so it must have ended before this test
  // returns.
  THREAD_waitexit(&thread);
  EXPECT_EQ(sleeper.woke.load() - start, OSMillisecondsToTicks(6));
  EXPECT_EQ(sleeper.looks.load(), 6);
}

TEST(CoreThread, DestroyingALookingSleeperEndsItsLooks) {
  static OSThread thread;
  static uint8_t stack[8192];
  LookingSleeper sleeper;
  ASSERT_EQ(THREAD_createparam(&thread, LookingSleeper::Run, &sleeper, stack, sizeof stack, -3), 1);
  THREAD_yield(3);
  THREAD_destroy(&thread);
  THREAD_waitexit(&thread);
  const int looks = sleeper.looks.load();
  THREAD_yield(5);  // its alarm was cancelled: nothing asks the sleeper any more
  EXPECT_EQ(sleeper.looks.load(), looks);
  EXPECT_EQ(sleeper.woke.load(), -1);
}

TEST(ZQThreadMutex, TimedLockFailsWhileAnotherThreadHoldsIt) {
  static ZQ::Thread::Mutex mutex;
  static std::atomic<int> result{0};
  // The holder may lock again, and the result is the depth: 1, then 2. Unlock returns the depth
  // that is left, so the two unlocks below give 1 and 0.
  EXPECT_EQ(mutex.Lock(-1), 1);
  EXPECT_EQ(mutex.Lock(-1), 2);
  static OSThread thread;
  static uint8_t stack[8192];
  THREAD_createparam(&thread, [](void*) -> void* { result = mutex.Lock(0); return nullptr; },
                     nullptr, stack, sizeof stack, 0);
  THREAD_waitexit(&thread);
  EXPECT_EQ(result.load(), -2);
  EXPECT_EQ(mutex.Unlock(), 1);
  EXPECT_EQ(mutex.Unlock(), 0);
  ZQ::Thread::Mutex unusable(nullptr, false);
  EXPECT_EQ(unusable.Lock(-1), -2);
}
