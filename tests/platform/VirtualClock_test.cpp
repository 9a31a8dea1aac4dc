#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/host/HostClock.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSThread.h"
#include "platform/vi/VI.h"
#include "tests/support/ClockSleep.h"

using testsupport::PostToSleeper;
using testsupport::Sleeper;
using testsupport::SleepFor;

TEST(VirtualClock, TimeJumpsExactlyToTheAlarmWhenAllThreadsWait) {
  ASSERT_TRUE(kestrel::host::ClockIsVirtual());
  const OSTime start = OSGetTime();
  SleepFor(OSMillisecondsToTicks(250));
  EXPECT_EQ(OSGetTime() - start, OSMillisecondsToTicks(250));
}

TEST(VirtualClock, TimeStandsStillWhileAPlatformThreadRuns) {
  static std::atomic<bool> release{false};
  static std::atomic<OSTime> seenAtRelease{0};
  release = false;
  OSThread thread;
  static uint8_t stack[4096];
  ASSERT_TRUE(OSCreateThread(
      &thread,
      [](void*) -> void* {
        // Busy, outside any platform wait, until the main thread's sleep ought to
        // be long over in wall-clock terms.
        while (!release) {
        }
        seenAtRelease = OSGetTime();
        return nullptr;
      },
      nullptr, stack + sizeof stack, sizeof stack, 16, 0));
  OSResumeThread(&thread);
  const OSTime start = OSGetTime();
  std::atomic<bool> stop{false};
  // A host thread (not a platform one) releases the busy thread after a while.
  std::thread releaser([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release = true;
  });
  SleepFor(OSMillisecondsToTicks(1));
  releaser.join();
  OSJoinThread(&thread, nullptr);
  // The busy thread saw the clock still at the start: the 1 ms sleep could not end
  // before it stopped running.
  EXPECT_EQ(seenAtRelease.load(), start);
  EXPECT_EQ(OSGetTime() - start, OSMillisecondsToTicks(1));
}

TEST(VirtualClock, PeriodicAlarmFiresOnItsGridAndCancelStopsIt) {
  static std::atomic<int> fired{0};
  fired = 0;
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  const OSTime period = OSMillisecondsToTicks(10);
  OSSetPeriodicAlarm(&alarm, OSGetTime(), period, [](OSAlarm*) { ++fired; });
  SleepFor(period * 5 + 1);
  EXPECT_EQ(fired.load(), 5);
  OSCancelAlarm(&alarm);
  SleepFor(period * 5);
  EXPECT_EQ(fired.load(), 5);
}

TEST(VirtualClock, AlarmHandlersRunHoldingTheInterruptLock) {
  static std::atomic<int> heldInHandler{-1};
  Sleeper sleeper;
  testsupport::InitSleeper(sleeper);
  OSSetAlarm(&sleeper.alarm, 100, [](OSAlarm* alarm) {
    // Disabling again inside the handler reports "already disabled".
    heldInHandler = OSDisableInterrupts() ? 0 : 1;
    PostToSleeper(alarm);
  });
  OSReceiveMessage(&sleeper.queue, nullptr, OS_MESSAGE_BLOCK);
  EXPECT_EQ(heldInHandler.load(), 1);
}

// Two platform threads started at one instant each set an alarm due at the same tick;
// one of them lingers (in host time, not in a platform wait) before setting its own.
// Whichever sets first in host time, the alarms fire as the console would have run the
// threads: by priority, then by creation order.
TEST(VirtualClock, AlarmsDueTogetherFromThreadsStartedTogetherFireInAFixedOrder) {
  struct Setter {
    OSThread thread;
    OSAlarm alarm;
    int name;
    bool linger;
    uint8_t stack[4096];
  };
  static std::atomic<int> fired[2];
  static std::atomic<int> firedCount{0};
  struct Case {
    int32_t priority[2];  // of the thread created first, then second
    bool lingerFirst;     // which of the two sets its alarm late in host time
    int expected[2];      // names (0 first created, 1 second) in firing order
  };
  const Case cases[] = {
      {{10, 20}, true, {0, 1}},   // higher priority first, though it sets later
      {{20, 10}, false, {1, 0}},  // the same with the roles swapped
      {{16, 16}, true, {0, 1}},   // equal priorities: the thread made first
      {{16, 16}, false, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.priority[0] << " " << c.priority[1] << " " << c.lingerFirst);
    firedCount = 0;
    static Setter setters[2];
    for (int i = 0; i < 2; ++i) {
      Setter& setter = setters[i];
      setter.name = i;
      setter.linger = (i == 0) == c.lingerFirst;
      OSCreateAlarm(&setter.alarm);
      OSSetAlarmUserData(&setter.alarm, &setter);
      ASSERT_TRUE(OSCreateThread(
          &setter.thread,
          [](void* argument) -> void* {
            auto* self = static_cast<Setter*>(argument);
            if (self->linger) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            OSSetAlarm(&self->alarm, 1000, [](OSAlarm* alarm) {
              fired[firedCount++] = static_cast<Setter*>(OSGetAlarmUserData(alarm))->name;
            });
            return nullptr;
          },
          &setter, setter.stack + sizeof setter.stack, sizeof setter.stack, c.priority[i], 0));
    }
    for (Setter& setter : setters) OSResumeThread(&setter.thread);
    SleepFor(2000);
    for (Setter& setter : setters) OSJoinThread(&setter.thread, nullptr);
    ASSERT_EQ(firedCount.load(), 2);
    EXPECT_EQ(fired[0].load(), c.expected[0]);
    EXPECT_EQ(fired[1].load(), c.expected[1]);
  }
}

// One thread's alarms due together fire in the order they were set.
TEST(VirtualClock, AlarmsDueTogetherFromOneThreadFireInSetOrder) {
  static std::vector<int> order;
  OSAlarm alarms[3];
  for (const int first : {0, 2}) {
    order.clear();
    for (int k = 0; k < 3; ++k) {
      OSAlarm& alarm = alarms[(first + k) % 3];
      OSCreateAlarm(&alarm);
      OSSetAlarmUserData(&alarm, reinterpret_cast<void*>(static_cast<intptr_t>((first + k) % 3)));
      OSSetAlarm(&alarm, 500, [](OSAlarm* fired) {
        order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(OSGetAlarmUserData(fired))));
      });
    }
    SleepFor(1000);
    const std::vector<int> expected = first == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{2, 0, 1};
    EXPECT_EQ(order, expected);
  }
}

TEST(VideoRetrace, WaitsAdvanceOneNtscFieldEach) {
  VIInit();
  EXPECT_EQ(VIGetTvFormat(), VI_NTSC);
  static std::atomic<uint32_t> lastCallback{0};
  VISetPostRetraceCallback([](uint32_t count) { lastCallback = count; });
  VIWaitForRetrace();
  const uint32_t first = VIGetRetraceCount();
  const OSTime start = OSGetTime();
  for (int i = 0; i < 60; ++i) VIWaitForRetrace();
  EXPECT_EQ(VIGetRetraceCount(), first + 60);
  EXPECT_EQ(lastCallback.load(), first + 60);
  // 60 fields at 60000/1001 Hz last 1.001 s, to within one tick of rounding.
  EXPECT_NEAR(static_cast<double>(OSGetTime() - start), 1.001 * OS_TIMER_CLOCK, 1.0);
  VISetPostRetraceCallback(nullptr);
}

TEST(VideoRetrace, BlackTakesEffectAfterFlushAtTheNextRetrace) {
  VIInit();
  VISetBlack(false);
  VIWaitForRetrace();
  EXPECT_TRUE(VIIsBlack());  // not flushed yet
  VIFlush();
  EXPECT_TRUE(VIIsBlack());
  VIWaitForRetrace();
  EXPECT_FALSE(VIIsBlack());
  VISetBlack(true);  // as VIInit leaves it, for the next test
  VIFlush();
  VIWaitForRetrace();
}

// Work handed to another platform thread (woken by a message) runs beside the caller
// on the host: a wait for the others sees it finished, with the clock where it was,
// however long the host takes to run it. Work that waits for time is not waited for.
TEST(VirtualClock, WaitingForOtherThreadsSeesHandedWorkDoneWithoutMovingTime) {
  struct Worker {
    OSThread thread;
    uint8_t stack[4096];
    OSMessageQueue queue;
    OSMessage slots[2];
    std::atomic<int> done{0};
  };
  static Worker worker;
  worker.done = 0;
  OSInitMessageQueue(&worker.queue, worker.slots, 2);
  ASSERT_TRUE(OSCreateThread(
      &worker.thread,
      [](void*) -> void* {
        for (;;) {
          OSMessage message = nullptr;
          OSReceiveMessage(&worker.queue, &message, OS_MESSAGE_BLOCK);
          if (message == nullptr) return nullptr;
          if (reinterpret_cast<uintptr_t>(message) == 2) SleepFor(OSMillisecondsToTicks(5));
          // Long enough in host time that the caller would look first without the wait.
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          ++worker.done;
        }
      },
      nullptr, worker.stack + sizeof worker.stack, sizeof worker.stack, 16, 0));
  OSResumeThread(&worker.thread);
  const OSTime start = OSGetTime();
  OSSendMessage(&worker.queue, reinterpret_cast<OSMessage>(1), OS_MESSAGE_BLOCK);
  OSWaitForOtherThreads();
  EXPECT_EQ(worker.done.load(), 1);
  EXPECT_EQ(OSGetTime(), start);
  // The worker now sleeps 5 ms of clock time first: the wait ends at once, before it.
  OSSendMessage(&worker.queue, reinterpret_cast<OSMessage>(2), OS_MESSAGE_BLOCK);
  OSWaitForOtherThreads();
  EXPECT_EQ(worker.done.load(), 1);
  EXPECT_EQ(OSGetTime(), start);
  SleepFor(OSMillisecondsToTicks(5));
  OSWaitForOtherThreads();
  EXPECT_EQ(worker.done.load(), 2);
  EXPECT_EQ(OSGetTime() - start, OSMillisecondsToTicks(5));
  OSSendMessage(&worker.queue, nullptr, OS_MESSAGE_BLOCK);
  OSJoinThread(&worker.thread, nullptr);
}
