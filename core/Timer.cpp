/*
 * Counts time by passing messages: a periodic alarm posts ticks into a queue, and a dedicated
 * thread turns each tick it receives into one step of both counters. TIMER_init starts the thread
 * and then the alarm, and puts TIMER_restore on the exit chain to undo both. The counters are
 * atomic, so readers need no lock.
 */
#include "core/Timer.h"

#include "core/Vesk.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSThread.h"

std::atomic<int32_t> TIMERhz{0};
std::atomic<uint32_t> ticks{0};
std::atomic<uint32_t> libticks{0};

namespace {

enum TimerMessage : uintptr_t { kTick = 0, kQuit = 2 };

constexpr int32_t kTimerThreadPriority = 4;
constexpr uint32_t kTimerStackSize = 4096;
constexpr int32_t kTimerQueueSize = 32;

std::atomic<uint32_t> tickval{0};
OSAlarm g_alarm;
OSTime g_period = 0;  // time-base ticks between two ticks; 0 while off (main thread)
OSThread g_timerThread;
alignas(32) uint8_t g_timerStack[kTimerStackSize];
OSMessage g_timerMessages[kTimerQueueSize];
OSMessageQueue g_timerQueue;
int g_timerThreadUsers = 0;  // owned by the main thread's start-up and exit

void* RunTimerThread(void*) {
  for (;;) {
    OSMessage message = nullptr;
    OSReceiveMessage(&g_timerQueue, &message, OS_MESSAGE_BLOCK);
    if (reinterpret_cast<uintptr_t>(message) == kQuit) return nullptr;
    if (reinterpret_cast<uintptr_t>(message) == kTick) {
      ticks.fetch_add(1, std::memory_order_relaxed);
      libticks.fetch_add(1, std::memory_order_relaxed);
    }
  }
}

void StartTimerThread() {
  if (g_timerThreadUsers++ > 0) return;
  OSInitMessageQueue(&g_timerQueue, g_timerMessages, kTimerQueueSize);
  // The stack grows downwards, so the thread is given the end of the array as its starting point.
  OSCreateThread(&g_timerThread, RunTimerThread, nullptr, g_timerStack + kTimerStackSize,
                 kTimerStackSize, kTimerThreadPriority, OS_THREAD_ATTR_DETACH);
  OSResumeThread(&g_timerThread);
}

void StopTimerThread() {
  // A stop without a matching start returns here, which keeps the count from going below zero.
  if (g_timerThreadUsers == 0 || --g_timerThreadUsers > 0) return;
  OSSendMessage(&g_timerQueue, reinterpret_cast<OSMessage>(kQuit), OS_MESSAGE_BLOCK);
}

// At interrupt level: only posts, never waits.
void PostTick(OSAlarm*) {
  // When all 32 queue entries are taken the post fails and that tick is not counted.
  OSSendMessage(&g_timerQueue, reinterpret_cast<OSMessage>(kTick), OS_MESSAGE_NOBLOCK);
}

}  // namespace

int32_t TIMER_init(int32_t rate) {
  if (TIMERhz.load() != 0) return TIMERhz.load();
  if (rate == 0) rate = 100;
  TIMERhz = rate;
  // The queue must be initialised before the alarm is armed, since PostTick sends to it from the
  // first tick on.
  StartTimerThread();
  // The period is worked out in single precision, as it always has been.
  const float period = 1.0f / static_cast<float>(rate) * static_cast<float>(OS_TIMER_CLOCK);
  g_period = static_cast<OSTime>(period);
  OSCreateAlarm(&g_alarm);
  OSSetPeriodicAlarm(&g_alarm, OSGetTime(), g_period, PostTick);
  VESK_addexit(TIMER_restore);
  return rate;
}

void TIMER_rephase(int64_t origin) {
  // TIMERhz keeps its rate after TIMER_restore, so the zero period is what shows that the alarm
  // has been cancelled.
  if (TIMERhz.load() == 0 || g_period == 0) return;
  OSSetPeriodicAlarm(&g_alarm, origin, g_period, PostTick);
}

void TIMER_restore() {
  g_period = 0;
  OSCancelAlarm(&g_alarm);
  StopTimerThread();
}

uint32_t TIMER_gettick() { return ticks.load(std::memory_order_relaxed); }
int32_t TIMER_getfrequency() { return TIMERhz.load(); }

uint32_t TIMER_elapsedticks() {
  const uint32_t now = ticks.load(std::memory_order_relaxed);
  // Unsigned subtraction stays right across a wrap: a previous 0xFFFFFFF0 and a present 0x10 give
  // 32. The first call counts from 0.
  return now - tickval.exchange(now);
}
