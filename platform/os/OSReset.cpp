/*
 * Turns host signals into console button presses. One watcher thread takes the blocked signals
 * with sigwait, so presses run as ordinary code rather than inside a signal handler. Reset only
 * sets a flag that the next read clears; power calls the installed callback under the interrupt
 * lock, or ends the process when there is none.
 */
#include "platform/os/OSReset.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/os/OSInterrupt.h"

namespace {

std::atomic<bool> g_resetPressed{false};
std::atomic<OSPowerCallback> g_powerCallback{nullptr};

// The signal watcher, owned by g_watcherLock; it ends at the first signal after
// g_watcherStop is set.
std::mutex g_watcherLock;
bool g_watching = false;
pthread_t g_watcher{};
sigset_t g_signals;
std::atomic<bool> g_watcherStop{false};

void* WatchSignals(void*) {
  for (;;) {
    int signal = 0;
    if (sigwait(&g_signals, &signal) != 0) continue;
    if (g_watcherStop.load()) return nullptr;
    if (signal == SIGHUP) OSPressResetButton();
    if (signal == SIGTERM || signal == SIGINT) OSPressPowerButton();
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
    // _Exit skips exit handlers and stdio flushing, so pending output is written here.
    std::fflush(stdout);
    std::_Exit(0);
  }
  const bool enabled = OSDisableInterrupts();
  callback();
  OSRestoreInterrupts(enabled);
}

void OSWatchButtonSignals() {
  std::lock_guard guard(g_watcherLock);
  if (g_watching) return;
  sigemptyset(&g_signals);
  sigaddset(&g_signals, SIGHUP);
  sigaddset(&g_signals, SIGTERM);
  sigaddset(&g_signals, SIGINT);
  // sigwait needs these signals blocked; threads created later inherit the mask, so none of them
  // takes the default action.
  pthread_sigmask(SIG_BLOCK, &g_signals, nullptr);
  g_watcherStop = false;
  g_watching = pthread_create(&g_watcher, nullptr, WatchSignals, nullptr) == 0;
  if (!g_watching) std::fprintf(stderr, "kestrel: the host refused the signal watcher's thread\n");
}

void OSStopButtonSignals() {
  std::lock_guard guard(g_watcherLock);
  // A stop that runs on the watcher itself, as from the power callback, returns here because a
  // thread cannot join itself.
  if (!g_watching || pthread_equal(g_watcher, pthread_self())) return;
  g_watcherStop = true;
  // Any signal of the set wakes it; the stop flag makes it a wake-up, not a press.
  pthread_kill(g_watcher, SIGHUP);
  pthread_join(g_watcher, nullptr);
  g_watching = false;
}
