#pragma once
// Alarms: a handler called once at a given time, or periodically. Handlers run at
// interrupt level: on the clock's thread, holding the interrupt lock, so they must
// not wait. Setting or cancelling an alarm under the interrupt lock is atomic with
// respect to its handler: once OSCancelAlarm returns, the handler does not run.

#include <cstdint>

#include "platform/os/OSTime.h"

struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm);

struct OSAlarm {
  OSAlarmHandler handler;
  OSTime fireTime;
  OSTime period;  // 0 for a one-shot alarm
  uint64_t clockEvent;
  void* userData;
};

void OSCreateAlarm(OSAlarm* alarm);
// Fires once, `ticks` from now.
void OSSetAlarm(OSAlarm* alarm, OSTime ticks, OSAlarmHandler handler);
// Fires at start + k * period for every k with that time still ahead.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

// Host addition: blocks, in a platform wait, until `ticks` (0 or more) of the time
// base have passed; an alarm wakes the thread. Headless, that alarm fires only once
// every platform thread waits, so 0 ticks waits for the others without moving time.
void OSSleepForTicks(OSTime ticks);
