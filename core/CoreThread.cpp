/*
 * Maps the core's thread calls onto OS threads, signals and alarms. THREAD_init has to run first,
 * because Resolve turns a null thread into the pointer it records. Timed sleeps wait on a signal
 * that lives on the sleeper's stack, and THREAD_yieldticksuntil adds an alarm whose handler does
 * the polling for it.
 */
#include "core/CoreThread.h"

#include "core/Signal.h"
#include "platform/os/OSAlarm.h"
#include "platform/os/OSTime.h"

namespace {

OSThread* g_mainThread = nullptr;

OSThread* Resolve(OSThread* thread) {
  if (thread == nullptr) return g_mainThread;
  if (thread == THREAD_CURRENT) return OSGetCurrentThread();
  return thread;
}

// A signal on the stack that only the time limit sets.
void SleepTicks(OSTime ticks) {
  SIGNAL signal;
  SIGNAL_create(&signal);
  SIGNAL_waitticks(&signal, ticks);
}

// A sleep that looks before it wakes its thread: the alarm's handler asks ready and
// either wakes the sleeper or sets itself again from now, as the woken thread would.
struct LookingSleep {
  SIGNAL signal;
  OSAlarm alarm;
  OSTime ticks;
  bool (*ready)(void* context);
  void* context;
};

void LookThenWake(OSAlarm* alarm) {
  auto* sleep = static_cast<LookingSleep*>(OSGetAlarmUserData(alarm));
  if (sleep->ready(sleep->context)) {
    SIGNAL_set(&sleep->signal);
  } else {
    // Only the branch that sets no signal arms the alarm again, so once the sleeper is woken no
    // further look is pending.
    OSSetAlarm(alarm, sleep->ticks, LookThenWake);
  }
}

// The sleep of THREAD_yieldticks for a positive count: at least a millisecond.
OSTime SleepTicksFor(int64_t ticks) { return ticks > OSMillisecondsToTicks(1) ? ticks : OSMillisecondsToTicks(1); }

}  // namespace

int32_t THREAD_OSPriority(int corePriority) {
  switch (corePriority) {
    case 3: return 0;
    case 2: return 5;
    case 1: return 10;
    case -1: return 20;
    case -2: return 25;
    case -3: return 31;
    default: return 16;
  }
}

// Takes in-between OS values too, by bands: 12 lies above 10 and not above 16, so it gives 0. The
// seven values of THREAD_OSPriority come back unchanged.
int THREAD_CorePriority(int32_t osPriority) {
  if (osPriority <= 0) return 3;
  if (osPriority <= 5) return 2;
  if (osPriority <= 10) return 1;
  if (osPriority <= 16) return 0;
  if (osPriority <= 20) return -1;
  if (osPriority <= 25) return -2;
  return -3;
}

void THREAD_init() { g_mainThread = OSGetCurrentThread(); }

int THREAD_createparam(OSThread* thread, OSThreadEntry entry, void* argument, void* stackBase,
                       uint32_t stackSize, int corePriority) {
  // The OS takes the high end of the block, since the stack grows downwards.
  void* stackTop = static_cast<char*>(stackBase) + stackSize;
  if (!OSCreateThread(thread, entry, argument, stackTop, stackSize,
                      THREAD_OSPriority(corePriority), OS_THREAD_ATTR_DETACH)) {
    return 0;
  }
  // OSCreateThread leaves the new thread suspended; without this it would never run.
  OSResumeThread(thread);
  return 1;
}

int THREAD_destroy(OSThread* thread) {
  // Tested before Resolve, which would turn null into the main thread and have it cancelled.
  if (thread == nullptr) return 0;
  thread = Resolve(thread);
  if (OSIsThreadTerminated(thread)) return 1;
  OSCancelThread(thread);
  return 1;
}

int THREAD_setpriority(OSThread* thread, int corePriority) {
  return OSSetThreadPriority(Resolve(thread), THREAD_OSPriority(corePriority)) ? 1 : 0;
}

int THREAD_getpriority(OSThread* thread) {
  return THREAD_CorePriority(OSGetThreadPriority(Resolve(thread)));
}

bool THREAD_iscurrent(OSThread* thread) { return Resolve(thread) == OSGetCurrentThread(); }

bool THREAD_testexit(OSThread* thread) { return OSIsThreadTerminated(Resolve(thread)); }

int THREAD_waitexit(OSThread* thread) {
  while (!THREAD_testexit(thread)) SleepTicks(OSMillisecondsToTicks(10));
  return 1;
}

void THREAD_exit() { OSExitThread(nullptr); }

void THREAD_yield(int milliseconds) {
  if (milliseconds <= 0) {
    OSYieldThread();
    return;
  }
  SleepTicks(OSMillisecondsToTicks(milliseconds));
}

void THREAD_yieldticks(int64_t ticks) {
  if (ticks <= 0) {
    OSYieldThread();
    return;
  }
  SleepTicks(SleepTicksFor(ticks));
}

void THREAD_yieldticksuntil(int64_t ticks, bool (*ready)(void* context), void* context) {
  LookingSleep sleep{};
  SIGNAL_create(&sleep.signal);
  OSCreateAlarm(&sleep.alarm);
  OSSetAlarmUserData(&sleep.alarm, &sleep);
  sleep.ticks = SleepTicksFor(ticks);
  sleep.ready = ready;
  sleep.context = context;
  // Armed last: the handler reads ticks, ready and context from the clock's thread, so they must
  // be filled in by now.
  OSSetAlarm(&sleep.alarm, sleep.ticks, LookThenWake);
  try {
    SIGNAL_wait(&sleep.signal);
  } catch (...) {
    OSCancelAlarm(&sleep.alarm);  // the alarm must not fire into a stack that is gone
    throw;
  }
  OSCancelAlarm(&sleep.alarm);
}
