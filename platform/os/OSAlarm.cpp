/*
 * Puts alarms on the host clock, with one pending clock event at a time for each alarm. Setting an
 * alarm drops its old event, fills in the fields and schedules a new one; when that comes due,
 * FireAlarm reschedules a periodic alarm and calls the handler. The interrupt lock covers these
 * changes, and OSSleepForTicks builds a blocking wait out of a one-shot alarm.
 */
#include "platform/os/OSAlarm.h"

#include <algorithm>

#include "platform/host/HostClock.h"
#include "platform/os/OSInterrupt.h"
#include "platform/os/OSThread.h"
#include "platform/os/Scheduler.h"

namespace {

void FireAlarm(void* context);

// Under the interrupt lock. Alarms due together fire in the order they were set; the
// setting thread's place orders those set at one instant by threads running side by
// side.
void Schedule(OSAlarm* alarm) {
  alarm->clockEvent =
      kestrel::host::ClockSchedule(alarm->fireTime, FireAlarm, alarm, kestrel::os::CurrentClockOrder());
}

void Unschedule(OSAlarm* alarm) {
  if (alarm->clockEvent != 0) kestrel::host::ClockCancel(alarm->clockEvent);
  alarm->clockEvent = 0;
}

// On the clock's thread, holding the interrupt lock.
void FireAlarm(void* context) {
  auto* alarm = static_cast<OSAlarm*>(context);
  // The event is spent, so its id is forgotten before the handler can set or cancel the alarm.
  alarm->clockEvent = 0;
  const OSAlarmHandler handler = alarm->handler;
  if (alarm->period > 0) {
    // Counting from the due time, not from now, keeps late calls from shifting the series.
    // Rescheduling comes before the handler so that the handler can still cancel.
    alarm->fireTime += alarm->period;
    Schedule(alarm);
  }
  if (handler) handler(alarm);
}

}  // namespace

void OSCreateAlarm(OSAlarm* alarm) { *alarm = {}; }

void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler) {
  const bool enabled = OSDisableInterrupts();
  Unschedule(alarm);
  alarm->handler = handler;
  alarm->period = 0;
  alarm->fireTime = OSGetTime() + ticks;
  Schedule(alarm);
  OSRestoreInterrupts(enabled);
}

void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler) {
  const bool enabled = OSDisableInterrupts();
  Unschedule(alarm);
  alarm->handler = handler;
  alarm->period = period > 0 ? period : 1;
  const OSTime now = OSGetTime();
  OSTime first = start;
  // Skips the times already past: start 100, period 30 and now 160 give 100 + (2 + 1) * 30 = 190.
  if (first <= now) first += ((now - start) / alarm->period + 1) * alarm->period;
  alarm->fireTime = first;
  Schedule(alarm);
  OSRestoreInterrupts(enabled);
}

void OSCancelAlarm(OSAlarm* alarm) {
  const bool enabled = OSDisableInterrupts();
  Unschedule(alarm);
  alarm->handler = nullptr;
  alarm->period = 0;
  OSRestoreInterrupts(enabled);
}

void OSSetAlarmUserData(OSAlarm* alarm, void* data) { alarm->userData = data; }
void* OSGetAlarmUserData(const OSAlarm* alarm) { return alarm->userData; }

void OSSleepForTicks(OSTime ticks) {
  struct Waiter {
    OSAlarm alarm{};
    OSThreadQueue queue{};
    bool fired = false;
    ~Waiter() { OSCancelAlarm(&alarm); }  // also when the thread is stopped while it waits
  } waiter;
  OSInitThreadQueue(&waiter.queue);
  OSCreateAlarm(&waiter.alarm);
  OSSetAlarmUserData(&waiter.alarm, &waiter);
  // Held from before the alarm is set, so the handler cannot run between the test of fired and the
  // sleep.
  const bool enabled = OSDisableInterrupts();
  OSSetAlarm(&waiter.alarm, std::max<OSTime>(ticks, 0), [](OSAlarm* alarm) {
    auto* own = static_cast<Waiter*>(OSGetAlarmUserData(alarm));
    own->fired = true;
    OSWakeupThread(&own->queue);
  });
  while (!waiter.fired) OSSleepThread(&waiter.queue);
  OSRestoreInterrupts(enabled);
}
