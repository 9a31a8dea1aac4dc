#pragma once
// Waiting on the platform's clock from a test, the way the game's sleeps wait: a
// one-shot alarm posts to a message queue the caller blocks on. On the virtual clock
// the wait moves time by exactly the ticks asked for. Header only; needs the platform
// layer alone.

#include "platform/os/OSAlarm.h"
#include "platform/os/OSMessage.h"
#include "platform/os/OSTime.h"

namespace testsupport {

// A queue of one message and the alarm that posts to it (the alarm's user data is
// the sleeper).
struct Sleeper {
  OSMessageQueue queue;
  OSMessage slot;
  OSAlarm alarm;
};

// An alarm handler that wakes the alarm's sleeper.
inline void PostToSleeper(OSAlarm* alarm) {
  auto* sleeper = static_cast<Sleeper*>(OSGetAlarmUserData(alarm));
  OSSendMessage(&sleeper->queue, nullptr, OS_MESSAGE_NOBLOCK);
}

// Readies the sleeper's queue and alarm; the alarm is not set.
inline void InitSleeper(Sleeper& sleeper) {
  OSInitMessageQueue(&sleeper.queue, &sleeper.slot, 1);
  OSCreateAlarm(&sleeper.alarm);
  OSSetAlarmUserData(&sleeper.alarm, &sleeper);
}

// Blocks until `ticks` of the time base have passed.
inline void SleepFor(OSTime ticks) {
  Sleeper sleeper;
  InitSleeper(sleeper);
  OSSetAlarm(&sleeper.alarm, ticks, PostToSleeper);
  OSReceiveMessage(&sleeper.queue, nullptr, OS_MESSAGE_BLOCK);
}

}  // namespace testsupport
