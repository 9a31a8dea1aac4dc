/*
 * Installs two wrappers around the interrupt lock as the clock's fire guard; the atomic exchange
 * lets only the first call do it.
 */
#include "platform/os/OSInit.h"

#include <atomic>

#include "platform/host/HostClock.h"
#include "platform/os/OSInterrupt.h"

namespace {

std::atomic<bool> g_initialised{false};

void EnterInterruptLevel() { OSDisableInterrupts(); }
void LeaveInterruptLevel() { OSEnableInterrupts(); }

}  // namespace

void OSInit() {
  if (g_initialised.exchange(true)) return;
  kestrel::host::ClockSetFireGuard(EnterInterruptLevel, LeaveInterruptLevel);
}
