#pragma once
// A signal: a one-message queue. Setting posts without blocking; waiting blocks
// until a message is there and takes it.

#include "platform/os/OSMessage.h"

struct SIGNAL {
  OSMessageQueue queue;
  OSMessage slot;
};

int SIGNAL_create(SIGNAL* signal);  // returns 1
void SIGNAL_set(SIGNAL* signal);
void SIGNAL_wait(SIGNAL* signal);
