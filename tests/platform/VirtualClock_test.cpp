#include <gtest/gtest.h>

#include <atomic>

#include "platform/host/HostClock.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSThread.h"
#include "platform/vi/VI.h"

namespace {

struct Sleeper {
  OSMessageQueue queue;
  OSMessage slot;
  OSAlarm alarm;
};

void PostToSleeper(OSAlarm* alarm) {
  auto* sleeper = static_cast<Sleeper*>(OSGetAlarmUserData(alarm));
  OSSendMessage(&sleeper->queue, nullptr, OS_MESSAGE_NOBLOCK);
}

// Waits on the virtual clock for `ticks`, the way the core's sleeps do.
void SleepFor(OSTime ticks) {
  Sleeper sleeper;
  OSInitMessageQueue(&sleeper.queue, &sleeper.slot, 1);
  OSCreateAlarm(&sleeper.alarm);
  OSSetAlarmUserData(&sleeper.alarm, &sleeper);
  OSSetAlarm(&sleeper.alarm, ticks, PostToSleeper);
  OSReceiveMessage(&sleeper.queue, nullptr, OS_MESSAGE_BLOCK);
}

}  // namespace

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
  OSInitMessageQueue(&sleeper.queue, &sleeper.slot, 1);
  OSCreateAlarm(&sleeper.alarm);
  OSSetAlarmUserData(&sleeper.alarm, &sleeper);
  OSSetAlarm(&sleeper.alarm, 100, [](OSAlarm* alarm) {
    // Disabling again inside the handler reports "already disabled".
    heldInHandler = OSDisableInterrupts() ? 0 : 1;
    PostToSleeper(alarm);
  });
  OSReceiveMessage(&sleeper.queue, nullptr, OS_MESSAGE_BLOCK);
  EXPECT_EQ(heldInHandler.load(), 1);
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
