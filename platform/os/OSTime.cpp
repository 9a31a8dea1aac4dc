/*
 * Reads the host clock; the 32-bit tick wraps about every 70.7 seconds.
 */
#include "platform/os/OSTime.h"

#include "platform/host/HostClock.h"

static_assert(OS_TIMER_CLOCK == kestrel::host::kTimeBaseRate);

OSTime OSGetTime() { return kestrel::host::ClockNow(); }
OSTick OSGetTick() { return static_cast<OSTick>(kestrel::host::ClockNow()); }
