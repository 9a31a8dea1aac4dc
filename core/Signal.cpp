#include "core/Signal.h"

int SIGNAL_create(SIGNAL* signal) {
  OSInitMessageQueue(&signal->queue, &signal->slot, 1);
  return 1;
}

void SIGNAL_set(SIGNAL* signal) { OSSendMessage(&signal->queue, nullptr, OS_MESSAGE_NOBLOCK); }

void SIGNAL_wait(SIGNAL* signal) { OSReceiveMessage(&signal->queue, nullptr, OS_MESSAGE_BLOCK); }
