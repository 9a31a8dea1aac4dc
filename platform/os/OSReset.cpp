#include "platform/os/OSReset.h"

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/os/OSInterrupt.h"

namespace {

std::atomic<bool> g_resetPressed{false};
std::atomic<OSPowerCallback> g_powerCallback{nullptr};

void WatchSignals(sigset_t signals) {
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal == SIGHUP) OSPressResetButton();
    if (signal == SIGTERM) OSPressPowerButton();
  }
}

}  // namespace

bool OSGetResetButtonState() { return g_resetPressed.exchange(false); }

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
  return g_powerCallback.exchange(callback);
}

void OSPressResetButton() { g_resetPressed = true; }

void OSPressPowerButton() {
  const OSPowerCallback callback = g_powerCallback.load();
  if (callback == nullptr) {
    std::fflush(stdout);
    std::_Exit(0);
  }
  const bool enabled = OSDisableInterrupts();
  callback();
  OSRestoreInterrupts(enabled);
}

void OSWatchButtonSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread(WatchSignals, signals).detach();
}
