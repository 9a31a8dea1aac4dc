/*
 * Builds a wakeup flag on a one-slot message queue, and bounds a wait by letting an alarm post the
 * same message a setter would.
 */
#include "core/Signal.h"

#include "platform/os/OSAlarm.h"

namespace {

void SetSignalFromAlarm(OSAlarm* alarm) { SIGNAL_set(static_cast<SIGNAL*>(OSGetAlarmUserData(alarm))); }

}  // namespace

int SIGNAL_create(SIGNAL* signal) {
  OSInitMessageQueue(&signal->queue, &signal->slot, 1);
  return 1;
}

// A second set before any wait finds the slot full and is dropped, so two sets give one wakeup.
void SIGNAL_set(SIGNAL* signal) { OSSendMessage(&signal->queue, nullptr, OS_MESSAGE_NOBLOCK); }

void SIGNAL_wait(SIGNAL* signal) { OSReceiveMessage(&signal->queue, nullptr, OS_MESSAGE_BLOCK); }

void SIGNAL_waitticks(SIGNAL* signal, OSTime ticks) {
  OSAlarm alarm;
  OSCreateAlarm(&alarm);
  OSSetAlarmUserData(&alarm, signal);
  OSSetAlarm(&alarm, ticks, SetSignalFromAlarm);
  try {
    SIGNAL_wait(signal);
  } catch (...) {
    OSCancelAlarm(&alarm);  // the alarm must not fire into a stack that is gone
    throw;
  }
  OSCancelAlarm(&alarm);
}
