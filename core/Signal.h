#pragma once
// A signal: a one-message queue. Setting posts without blocking; waiting blocks
// until a message is there and takes it.

#include "platform/os/OSMessage.h"
#include "platform/os/OSTime.h"

struct SIGNAL {
  OSMessageQueue queue;
  OSMessage slot;
};

int SIGNAL_create(SIGNAL* signal);  // returns 1
void SIGNAL_set(SIGNAL* signal);
void SIGNAL_wait(SIGNAL* signal);
// Waits as SIGNAL_wait, but at most `ticks` of the time base: the signal is set by
// an alarm when the time runs out. The caller looks again at what it waits for.
void SIGNAL_waitticks(SIGNAL* signal, OSTime ticks);
